// The hidden window of a console program that hears the end of the session.
// WM_QUERYENDSESSION is answered yes at once and nothing stops yet: a
// shut-down that another program cancels must not have ended this one.
#include "platform/windows/session_end-windows.hpp"

#include <windows.h>

#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform::detail {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"PapyrnConsoleSession";

std::function<void()> on_end;  // set once, before the window exists

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) {
        static const std::wstring reason = to_wide("공문 기록을 마무리하고 있습니다");
        ::ShutdownBlockReasonCreate(window, reason.c_str());
        on_end();
        ::Sleep(SESSION_END_WAIT_MS);
        ::ShutdownBlockReasonDestroy(window);
      }
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

void run_window() {
  set_thread_name("papyrn-session");
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = WINDOW_CLASS;
  ::RegisterClassExW(&window_class);
  // Top-level and never shown: a message-only window hears no end of session.
  HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace

void stop_at_end_of_session(std::function<void()> stop) {
  on_end = std::move(stop);
  // It lives as long as the process; the process's end is its end.
  std::thread(run_window).detach();
}

}  // namespace dashboard::platform::detail
