// The window entry's shell on Windows: a single-threaded COM apartment for the
// whole UI (per-monitor DPI awareness comes from the program's manifest, so
// it holds from the first window on), then the first of the three ways to the
// page that works, so that a user always gets the page. A window of the same
// app id that another process shows already takes the page instead: one
// window for each dashboard.
#include <windows.h>

#include <objbase.h>

#include <algorithm>

#include "platform/window.hpp"
#include "platform/windows/system_function-windows.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform {

void run_window(const WindowSpec& spec, int&, char**&) {
  if (!spec.app_id.empty() && window::hand_to_open_window(spec.app_id, spec.url)) return;
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (auto runtime = window::find_webview2_runtime()) {
    if (window::run_webview_window(spec, *runtime)) return;
  }
  if (auto edge = window::find_edge()) {
    if (window::run_edge_app(spec, *edge)) return;
  }
  window::run_browser_notice(spec);
}

}  // namespace dashboard::platform

namespace dashboard::platform::window {

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value, bool wow64_32) {
  // A REG_EXPAND_SZ value comes back expanded under RRF_RT_REG_SZ.
  DWORD flags = RRF_RT_REG_SZ | (wow64_32 ? RRF_SUBKEY_WOW6432KEY : 0);
  DWORD bytes = 0;
  if (::RegGetValueW(root, key, value, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0) {
    return std::nullopt;
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(root, key, value, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS) return std::nullopt;
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

UINT system_dpi() {
  using GetDpiFn = UINT(WINAPI*)();
  static const auto get_dpi = detail::system_function<GetDpiFn>(L"user32.dll", "GetDpiForSystem");
  if (get_dpi != nullptr) return get_dpi();
  HDC screen = ::GetDC(nullptr);
  UINT dpi = static_cast<UINT>(::GetDeviceCaps(screen, LOGPIXELSX));
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

SIZE outer_size(int width, int height, DWORD style, UINT dpi) {
  RECT rect{0, 0, ::MulDiv(width, static_cast<int>(dpi), 96), ::MulDiv(height, static_cast<int>(dpi), 96)};
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = detail::system_function<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, style, FALSE, 0, dpi)) {
    ::AdjustWindowRectEx(&rect, style, FALSE, 0);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

RECT first_placement(SIZE wanted) {
  RECT work{0, 0, wanted.cx, wanted.cy};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) work = info.rcWork;
  const LONG width = std::min(wanted.cx, work.right - work.left);
  const LONG height = std::min(wanted.cy, work.bottom - work.top);
  const LONG left = work.left + (work.right - work.left - width) / 2;
  const LONG top = work.top + (work.bottom - work.top - height) / 2;
  return RECT{left, top, left + width, top + height};
}

}  // namespace dashboard::platform::window
