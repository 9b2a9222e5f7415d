// The desktop window that hosts the system web view on the page URL.
#pragma once

#include <string>

namespace dashboard::app {

struct WindowSpec {
  std::string title;
  std::string url;
  int width;
  int height;
  int min_width;
  int min_height;
};

// Opens the window and runs the event loop on the calling thread until the
// user closes it. A failure of the window shell itself ends the process.
void run_window(const WindowSpec& spec, int& argc, char**& argv);

}  // namespace dashboard::app
