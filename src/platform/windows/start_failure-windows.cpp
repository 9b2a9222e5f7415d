// A refused start told in a message box, since a program without a console has
// no standard error that anyone reads. Here in the platform library, not beside
// the window, so that the background program, which has no window of the
// page, tells its refusals the same way.
#include <windows.h>

#include <exception>
#include <iostream>

#include "platform/window.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {

void show_start_failure(const std::string& title, const std::string& message) {
  std::cerr << message << std::endl;
  try {
    ::MessageBoxW(nullptr, detail::to_wide(message).c_str(), detail::to_wide(title).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  } catch (const std::exception&) {
    // Not UTF-8: standard error has it; there is nothing better to show.
  }
}

}  // namespace dashboard::platform
