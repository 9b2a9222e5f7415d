// One window for the dashboard: a window entry started while another shows
// the page hands its address over (WM_COPYDATA, the address in UTF-16) and
// ends, and the one that shows it comes to the front. The starter may bring a
// window forward (it was started by the user, or by a program the user just
// used), so it lets the receiver do so.
#include <stdexcept>

#include "platform/windows/text-windows.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

// "PAPD" in dwData marks the message as ours.
constexpr ULONG_PTR HANDED_URL_DATA = 0x50415044;
constexpr DWORD MOST_URL_BYTES = 64 * 1024;

}  // namespace

bool hand_to_open_window(const std::string& url) {
  std::wstring wide;
  try {
    wide = detail::to_wide(url);
  } catch (const std::invalid_argument&) {
    return false;
  }
  for (const wchar_t* window_class : {WEBVIEW_WINDOW_CLASS, NOTICE_WINDOW_CLASS, EDGE_WINDOW_CLASS}) {
    HWND window = ::FindWindowW(window_class, nullptr);
    if (window == nullptr) continue;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId()) continue;
    if (process != 0) ::AllowSetForegroundWindow(process);
    COPYDATASTRUCT data{HANDED_URL_DATA, static_cast<DWORD>(wide.size() * sizeof(wchar_t)), wide.data()};
    DWORD_PTR answer = FALSE;
    if (::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                              &answer) != 0 &&
        answer == TRUE) {
      return true;
    }
  }
  return false;
}

std::optional<std::wstring> handed_url(LPARAM copy_data) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copy_data);
  if (data == nullptr || data->dwData != HANDED_URL_DATA || data->lpData == nullptr || data->cbData == 0 ||
      data->cbData > MOST_URL_BYTES || data->cbData % sizeof(wchar_t) != 0) {
    return std::nullopt;
  }
  return std::wstring(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
}

void bring_to_front(HWND window) {
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::SetForegroundWindow(window);
}

}  // namespace dashboard::platform::window
