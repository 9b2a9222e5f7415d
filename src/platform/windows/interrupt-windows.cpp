// Interrupts on Windows: the console control handler runs on a thread of its
// own, so it requests the stop itself. For a closing console, a log-off or a
// shutdown the system ends the process once the handler returns, so the
// handler holds on for a few seconds while the program finishes. The end of a
// piped standard input is a read that fails with a broken pipe, or reads
// nothing.
#include <windows.h>

#include <mutex>
#include <thread>

#include "platform/interrupt.hpp"
#include "platform/windows/session_end-windows.hpp"

namespace dashboard::platform {
namespace {

std::mutex source_mutex;  // guards `current`
std::stop_source current{std::nostopstate};

void request_current_stop() {
  std::lock_guard<std::mutex> guard(source_mutex);
  if (current.stop_possible()) current.request_stop();
}

BOOL WINAPI on_console_event(DWORD type) {
  request_current_stop();
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) ::Sleep(4000);
  return TRUE;
}

}  // namespace

void request_stop_on_interrupt(std::stop_source source) {
  {
    std::lock_guard<std::mutex> guard(source_mutex);
    current = std::move(source);
  }
  static std::once_flag once;
  std::call_once(once, [] {
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    // Log-off and shut-down reach a console program only through a window.
    detail::stop_at_end_of_session(request_current_stop);
  });
}

void request_stop_when_input_ends(std::stop_source source) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::thread([source, input]() mutable {
    if (input != nullptr && input != INVALID_HANDLE_VALUE) {
      char buffer[256];
      DWORD n = 0;
      while (::ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      }
    }
    source.request_stop();
  }).detach();
}

}  // namespace dashboard::platform
