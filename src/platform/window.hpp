// The desktop window that hosts the system web view on the page URL: WebKitGTK
// on Linux, WebView2 on Windows (platform/<os>/window/, linked only by the
// window entry, so no GUI library enters the other programs).
#pragma once

#include <filesystem>
#include <string>

namespace dashboard::platform {

struct WindowSpec {
  std::string title;
  std::string url;
  int width;
  int height;
  int min_width;
  int min_height;
  // Writable; the web engine keeps its profile below it where it needs one.
  std::filesystem::path data_dir;
};

// Opens the window and runs the event loop on the calling thread until the
// user closes it. A failure of the window shell itself ends the process. On
// Windows, where a window of the window entry is open already (another
// process's), that one comes to the front on spec.url instead and this
// returns at once.
void run_window(const WindowSpec& spec, int& argc, char**& argv);

// Tells the user why the window entry could not start: on standard error, and
// on Windows in a message box too (a program without a console has no
// standard error anyone reads). Returns when the user has read it. On Windows
// the platform library has it, for the background program's refusals too.
void show_start_failure(const std::string& title, const std::string& message);

}  // namespace dashboard::platform
