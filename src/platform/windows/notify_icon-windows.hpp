// An icon of ours in the notification area, on a window of the caller's that
// gets its messages, and the balloons it shows (Windows 10 and 11 show them as
// notifications). Every call of Shell_NotifyIconW goes through one function,
// which a test may replace to see what the icon asked of the shell.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <mutex>
#include <string>

namespace dashboard::platform::detail {

using ShellNotifyIconFunction = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);

// What every icon of this process calls: Shell_NotifyIconW unless a test put
// a recorder here (before any icon exists).
ShellNotifyIconFunction& shell_notify_icon();

// The message the icon's window gets for what happens to the icon; with
// NOTIFYICON_VERSION_4 the event is LOWORD(lParam).
inline constexpr UINT NOTIFY_ICON_MESSAGE = WM_APP + 0x50;

class NotifyIcon {
 public:
  enum class Event { none, select, menu, balloon_click };

  // Nothing is shown until add(). `tip` is the text the icon shows on hover.
  // Texts longer than their fields (a tip of 127 UTF-16 units, a balloon's
  // title of 63 and text of 255) are cut as every notifier cuts them.
  NotifyIcon(HWND window, const std::string& tip);
  ~NotifyIcon();  // takes the icon away when it was added
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // Puts the icon into the notification area, or back after Explorer was
  // started again (the window's TASKBAR_CREATED message); false when the
  // shell refused it.
  bool add();
  // A balloon of the icon; false when the icon is not there or the shell
  // refused it.
  bool show_balloon(const std::string& title, const std::string& text);
  bool added() const { return added_; }

  // What the icon's message to its window (NOTIFY_ICON_MESSAGE) says happened:
  // a click or Enter (select), the menu key or a right click (menu), a click
  // on its balloon.
  static Event event_of(LPARAM lparam);
  // The message Explorer sends every top-level window when it starts again.
  static UINT taskbar_created();

 private:
  NOTIFYICONDATAW data(UINT flags) const;

  HWND window_;
  std::wstring tip_;
  HICON small_icon_;
  HICON large_icon_;
  bool added_ = false;
};

// The icon of a program that shows one of its own (the background program),
// on which the process's notifier shows its balloons; null otherwise.
struct ProgramIcon {
  std::mutex mutex;
  NotifyIcon* icon = nullptr;                 // guarded by mutex
  std::function<void()> on_balloon_click;     // guarded by mutex; set by the notifier
};
ProgramIcon& program_icon();

}  // namespace dashboard::platform::detail
