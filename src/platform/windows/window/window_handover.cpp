// One window for each dashboard (each state folder's app id): a window entry
// started while another process shows that page hands its address over
// (WM_COPYDATA: the app id, a line feed and the address, in UTF-16) and ends,
// and the window that shows it comes to the front. Every window of ours is
// asked in turn; only the one of the same id takes it. The starter may bring a
// window forward (it was started by the user, or by a program the user just
// used), so it lets the receiver do so.
#include <stdexcept>
#include <vector>

#include "platform/windows/text-windows.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

// "PAPD" in dwData marks the message as ours.
constexpr ULONG_PTR HANDED_URL_DATA = 0x50415044;
constexpr DWORD MOST_BYTES = 64 * 1024;

bool is_ours(HWND window) {
  wchar_t name[64] = L"";
  if (::GetClassNameW(window, name, 64) == 0) return false;
  const std::wstring found(name);
  return found == WEBVIEW_WINDOW_CLASS || found == NOTICE_WINDOW_CLASS || found == EDGE_WINDOW_CLASS;
}

// The window entry's top-level windows of other processes.
std::vector<HWND> windows_of_others() {
  std::vector<HWND> found;
  ::EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process != ::GetCurrentProcessId() && is_ours(window)) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

bool hand_to_open_window(const std::string& app_id, const std::string& url) {
  std::wstring text;
  try {
    text = detail::to_wide(app_id) + L"\n" + detail::to_wide(url);
  } catch (const std::invalid_argument&) {
    return false;
  }
  COPYDATASTRUCT data{HANDED_URL_DATA, static_cast<DWORD>(text.size() * sizeof(wchar_t)), text.data()};
  for (HWND window : windows_of_others()) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != 0) ::AllowSetForegroundWindow(process);
    DWORD_PTR answer = FALSE;
    if (::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                              &answer) != 0 &&
        answer == TRUE) {
      return true;
    }
  }
  return false;
}

std::optional<std::wstring> handed_url(LPARAM copy_data, const std::string& app_id) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copy_data);
  if (data == nullptr || data->dwData != HANDED_URL_DATA || data->lpData == nullptr || data->cbData == 0 ||
      data->cbData > MOST_BYTES || data->cbData % sizeof(wchar_t) != 0 || app_id.empty()) {
    return std::nullopt;
  }
  const std::wstring text(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
  std::wstring id;
  try {
    id = detail::to_wide(app_id);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  if (text.size() <= id.size() || text.compare(0, id.size(), id) != 0 || text[id.size()] != L'\n') {
    return std::nullopt;
  }
  return text.substr(id.size() + 1);
}

void bring_to_front(HWND window) {
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::SetForegroundWindow(window);
}

}  // namespace dashboard::platform::window
