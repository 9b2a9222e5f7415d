// The notification-area icon with NOTIFYICON_VERSION_4 (clicks and the menu
// key come as NIN_SELECT and WM_CONTEXTMENU), the program's own icon from its
// resources (the standard one where it has none), balloons with that icon.
#include "platform/windows/notify_icon-windows.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/notification_text.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform::detail {
namespace {

constexpr UINT ICON_ID = 1;
constexpr int ICON_RESOURCE = 1;

HICON program_icon_of_size(int size_metric) {
  const int size = ::GetSystemMetrics(size_metric);
  HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ICON_RESOURCE), IMAGE_ICON, size, size,
                             LR_DEFAULTCOLOR);
  return icon != nullptr ? static_cast<HICON>(icon) : ::LoadIconW(nullptr, IDI_APPLICATION);
}

constexpr std::size_t TIP_UNITS = 127;

// `text` cut to `units` UTF-16 units, in UTF-16 (the cut text is valid UTF-8).
std::wstring fitted(const std::string& text, std::size_t units) {
  try {
    return to_wide(fit_utf16_units(text, units));
  } catch (const std::invalid_argument&) {
    return {};
  }
}

void copy_into(wchar_t* field, std::size_t field_units, const std::wstring& text) {
  const std::size_t n = std::min(text.size(), field_units - 1);
  text.copy(field, n);
  field[n] = L'\0';
}

}  // namespace

ShellNotifyIconFunction& shell_notify_icon() {
  static ShellNotifyIconFunction function = &::Shell_NotifyIconW;
  return function;
}

NotifyIcon::NotifyIcon(HWND window, const std::string& tip)
    : window_(window),
      tip_(fitted(tip, TIP_UNITS)),
      small_icon_(program_icon_of_size(SM_CXSMICON)),
      large_icon_(program_icon_of_size(SM_CXICON)) {}

NotifyIcon::~NotifyIcon() {
  if (added_) {
    NOTIFYICONDATAW d = data(0);
    shell_notify_icon()(NIM_DELETE, &d);
  }
  // Icons loaded from a resource at a size of our choosing are ours to free;
  // the system's standard icon is shared and never freed.
  for (HICON icon : {small_icon_, large_icon_}) {
    if (icon != ::LoadIconW(nullptr, IDI_APPLICATION)) ::DestroyIcon(icon);
  }
}

NOTIFYICONDATAW NotifyIcon::data(UINT flags) const {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = window_;
  d.uID = ICON_ID;
  d.uFlags = flags;
  return d;
}

bool NotifyIcon::add() {
  NOTIFYICONDATAW d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
  d.uCallbackMessage = NOTIFY_ICON_MESSAGE;
  d.hIcon = small_icon_;
  copy_into(d.szTip, std::size(d.szTip), tip_);
  // After Explorer started again the shell has forgotten the icon; one that
  // it still knows is only brought up to date.
  if (!shell_notify_icon()(NIM_ADD, &d) && !shell_notify_icon()(NIM_MODIFY, &d)) {
    added_ = false;
    return false;
  }
  d.uVersion = NOTIFYICON_VERSION_4;
  shell_notify_icon()(NIM_SETVERSION, &d);
  added_ = true;
  return true;
}

bool NotifyIcon::show_balloon(const std::string& title, const std::string& text) {
  if (!added_) return false;
  NOTIFYICONDATAW d = data(NIF_INFO);
  copy_into(d.szInfoTitle, std::size(d.szInfoTitle), fitted(title, NOTIFICATION_TITLE_UNITS));
  copy_into(d.szInfo, std::size(d.szInfo), fitted(text, NOTIFICATION_BODY_UNITS));
  d.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  d.hBalloonIcon = large_icon_;
  return shell_notify_icon()(NIM_MODIFY, &d) != FALSE;
}

NotifyIcon::Event NotifyIcon::event_of(LPARAM lparam) {
  switch (LOWORD(lparam)) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
      return Event::select;
    case WM_CONTEXTMENU:
      return Event::menu;
    case NIN_BALLOONUSERCLICK:
      return Event::balloon_click;
    default:
      return Event::none;
  }
}

UINT NotifyIcon::taskbar_created() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

ProgramIcon& program_icon() {
  static ProgramIcon icon;
  return icon;
}

}  // namespace dashboard::platform::detail
