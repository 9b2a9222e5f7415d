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
  // Where set, one window per id and user: a start while one is open hands
  // `url` to that window, which shows it, and returns at once. Empty: every
  // start opens a window of its own.
  std::string app_id;
};

// Opens the window and runs the event loop on the calling thread until the
// user closes it, or hands the URL to the open window of spec.app_id (on
// Windows a window of the window entry in another process, which comes to the
// front and shows the URL) and returns at once. A failure of the window shell
// itself ends the process.
void run_window(const WindowSpec& spec, int& argc, char**& argv);

// Tells the user why the window entry could not start: on standard error, and
// on Windows in a message box too (a program without a console has no
// standard error anyone reads). Returns when the user has read it. On Windows
// the platform library has it, for the background program's refusals too.
void show_start_failure(const std::string& title, const std::string& message);

}  // namespace dashboard::platform
