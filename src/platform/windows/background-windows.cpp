// The background program's window: hidden, of a fixed class, top-level (only
// those hear the end of the session and Explorer's new start). It owns the
// program's notification-area icon, shows the icon's menu, takes a second
// start's request as WM_COPYDATA, and turns WM_CLOSE and WM_ENDSESSION into the
// program's stop. Everything here runs on the thread that made the window.
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "platform/background.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/quoting.hpp"
#include "platform/windows/handle-windows.hpp"
#include "platform/windows/notify_icon-windows.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {
namespace {

// A second start's request: this number in dwData, then ASCII, 'w' or '-'
// for the window, and the document's row id in decimal, if any.
constexpr ULONG_PTR OPEN_REQUEST_DATA = 0x50415059;
// Room for the flag and the 18 digits that request_of accepts, 19 bytes together.
constexpr DWORD MOST_REQUEST_BYTES = 20;
// Posted by Background::end, so that DestroyWindow runs on the window's own thread; Windows
// refuses it from another.
constexpr UINT END_MESSAGE = WM_APP + 0x51;

// The ids start at 1 because TrackPopupMenuEx returns 0 when the user leaves the menu without a
// choice.
enum Command : UINT { OPEN_DASHBOARD = 1, OPEN_FOLDER, QUIT };

// For texts that are only shown: one that cannot be converted becomes empty instead of failing the
// constructor.
std::wstring wide_or_empty(const std::string& text) {
  try {
    return detail::to_wide(text);
  } catch (const std::invalid_argument&) {
    return {};
  }
}

// The bytes come from another process, so each part is checked before use. "w42" asks for the
// window and document 42, "-" for neither; "x42" and "w4a" are refused.
std::optional<OpenRequest> request_of(const COPYDATASTRUCT* data) {
  if (data == nullptr || data->dwData != OPEN_REQUEST_DATA || data->cbData == 0 ||
      data->cbData > MOST_REQUEST_BYTES || data->lpData == nullptr) {
    return std::nullopt;
  }
  const std::string bytes(static_cast<const char*>(data->lpData), data->cbData);
  const std::string id = bytes.substr(1);
  // 18 digits stay below the largest long long (about 9.2 times ten to the 18th), so stoll cannot
  // go out of range.
  if ((bytes[0] != 'w' && bytes[0] != '-') || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  OpenRequest request{bytes[0] == 'w', std::nullopt};
  if (!id.empty()) request.document = std::stoll(id);
  return request;
}

}  // namespace

// The window holds a raw pointer to this object in GWLP_USERDATA, so it must keep its address and
// outlive the window.
struct Background::State {
  BackgroundHooks hooks;
  std::wstring window_class;
  std::wstring ending_reason;
  // Set at WM_NCCREATE and cleared at WM_NCDESTROY; null tells the constructor that creation
  // failed, and end() and the destructor that nothing is left to close.
  HWND window = nullptr;
  std::unique_ptr<detail::NotifyIcon> icon;
  // Limits the log to one message however often adding fails; a later success does not reset it.
  bool told_no_icon = false;

  // Runs at construction and again whenever the task bar is made anew. A failure is not an error:
  // the program goes on without an icon.
  void add_icon() {
    if (icon->add() || told_no_icon) return;
    told_no_icon = true;
    if (hooks.log) hooks.log("알림 영역에 아이콘을 두지 못했습니다. 작업 표시줄이 다시 뜨면 아이콘도 나타납니다.");
  }

  void show_menu(WPARAM anchor) {
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return;
    ::AppendMenuW(menu, MF_STRING, OPEN_DASHBOARD, detail::to_wide("대시보드 열기").c_str());
    ::AppendMenuW(menu, MF_STRING, OPEN_FOLDER, detail::to_wide("공문 폴더 열기").c_str());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, QUIT, detail::to_wide("끝내기").c_str());
    ::SetMenuDefaultItem(menu, OPEN_DASHBOARD, FALSE);
    // Each half is a signed 16-bit coordinate, negative on a monitor left of or above the main
    // one: 0xFF38 must become -200, not 65336.
    POINT at{static_cast<short>(LOWORD(anchor)), static_cast<short>(HIWORD(anchor))};
    if (anchor == 0) ::GetCursorPos(&at);
    // Without being in front the menu would not close when the user clicks
    // elsewhere; the message after it lets it close at once.
    ::SetForegroundWindow(window);
    // The call waits until the menu closes and returns the choice itself; with TPM_NONOTIFY no
    // WM_COMMAND comes as well, which would run the command twice.
    UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, window, nullptr));
    ::PostMessageW(window, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
    // Runs after the menu is destroyed, so a hook never works with it still open; 0 matches no
    // command.
    command(chosen);
  }

  // The one place where the menu, a click on the icon and WM_COMMAND meet. A hook that is not set
  // makes its command do nothing.
  void command(UINT id) {
    switch (id) {
      case OPEN_DASHBOARD:
        if (hooks.open) hooks.open(OpenRequest{true, std::nullopt});
        break;
      case OPEN_FOLDER:
        if (hooks.open_folder) hooks.open_folder();
        break;
      case QUIT:
        if (hooks.quit) hooks.quit();
        break;
      default:
        break;
    }
  }

  // The callback is copied under the lock and called after it is released, so it can use the
  // shared program icon without waiting on its own caller.
  void balloon_clicked() {
    std::function<void()> on_click;
    {
      detail::ProgramIcon& program = detail::program_icon();
      std::lock_guard lock(program.mutex);
      on_click = program.on_balloon_click;
    }
    if (on_click) on_click();
  }

  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == detail::NOTIFY_ICON_MESSAGE) {
      switch (detail::NotifyIcon::event_of(lparam)) {
        case detail::NotifyIcon::Event::select: command(OPEN_DASHBOARD); break;
        case detail::NotifyIcon::Event::menu: show_menu(wparam); break;
        case detail::NotifyIcon::Event::balloon_click: balloon_clicked(); break;
        case detail::NotifyIcon::Event::none: break;
      }
      return 0;
    }
    if (message == detail::NotifyIcon::taskbar_created()) {
      add_icon();
      return 0;
    }
    switch (message) {
      case WM_COMMAND:
        command(LOWORD(wparam));
        return 0;
      case WM_COPYDATA:
        // The sender's data is valid only during this message; request_of copies what it needs.
        // TRUE is the answer hand_to_background looks for, and it goes out only after the hook
        // returns, so a slow hook uses up the sender's time-out.
        if (auto request = request_of(reinterpret_cast<const COPYDATASTRUCT*>(lparam))) {
          if (hooks.open) hooks.open(*request);
          return TRUE;
        }
        return FALSE;
      case WM_CLOSE:
        // Not passed on to DefWindowProcW, which would destroy the window at once; it stays until
        // end() is called.
        if (hooks.quit) hooks.quit();
        return 0;
      case WM_QUERYENDSESSION:
        // The stop comes with WM_ENDSESSION: a shut-down that another program
        // cancels must not have stopped this one.
        return TRUE;
      case WM_ENDSESSION:
        // A zero wparam means the session goes on after all, so nothing is stopped.
        if (wparam) {
          ::ShutdownBlockReasonCreate(window, ending_reason.c_str());
          // The system may end the process once this message is answered, so the hook has to
          // finish its work before it returns.
          if (hooks.end_session) hooks.end_session();
          ::ShutdownBlockReasonDestroy(window);
        }
        return 0;
      case END_MESSAGE:
        ::DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
      default:
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }

  // The state arrives through CreateWindowExW's last argument at WM_NCCREATE. Messages sent before
  // that find no pointer and get the default handling.
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* state = static_cast<State*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      state->window = window;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    const LRESULT result = state->handle(window, message, wparam, lparam);
    // The last message a window gets; after it the handle is dead and must not be used by end() or
    // the destructor.
    if (message == WM_NCDESTROY) {
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      state->window = nullptr;
    }
    return result;
  }
};

// Call it on the thread that will call run(): a window's messages go to the queue of the thread
// that made it.
Background::Background(const std::string& tip, const std::string& ending_reason, BackgroundHooks hooks,
                       const char* window_class)
    : state_(std::make_unique<State>()) {
  state_->hooks = std::move(hooks);
  state_->window_class = detail::to_wide(window_class);
  state_->ending_reason = wide_or_empty(ending_reason);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof registered;
  // Success here means that the class is registered already, so a second object with the same
  // class name is refused.
  if (::GetClassInfoExW(instance, state_->window_class.c_str(), &registered)) {
    throw std::runtime_error("the background window exists already in this process");
  }
  registered.lpfnWndProc = &State::procedure;
  registered.hInstance = instance;
  registered.lpszClassName = state_->window_class.c_str();
  if (::RegisterClassExW(&registered) == 0) throw std::runtime_error("cannot register the background window's class");
  // Never shown; a tool window has no button on the task bar.
  ::CreateWindowExW(WS_EX_TOOLWINDOW, state_->window_class.c_str(), wide_or_empty(tip).c_str(), WS_POPUP, 0, 0, 0,
                    0, nullptr, nullptr, instance, state_.get());
  if (state_->window == nullptr) {
    ::UnregisterClassW(state_->window_class.c_str(), instance);
    throw std::runtime_error("cannot make the background window");
  }
  state_->icon = std::make_unique<detail::NotifyIcon>(state_->window, tip);
  state_->add_icon();
  // Published last, when window and icon both exist, since other code can reach the icon from here
  // on.
  detail::ProgramIcon& program = detail::program_icon();
  std::lock_guard lock(program.mutex);
  program.icon = state_->icon.get();
}

Background::~Background() {
  {
    // Withdrawn under the lock before the icon is destroyed, or others could still reach it
    // through the shared pointer.
    detail::ProgramIcon& program = detail::program_icon();
    std::lock_guard lock(program.mutex);
    program.icon = nullptr;
    program.on_balloon_click = nullptr;
  }
  // The icon was made for this window's handle, so it goes first; the class goes last, as it
  // cannot be unregistered while a window of it exists.
  state_->icon.reset();
  if (state_->window != nullptr) ::DestroyWindow(state_->window);
  ::UnregisterClassW(state_->window_class.c_str(), ::GetModuleHandleW(nullptr));
}

// Ends when WM_DESTROY posts the quit message (GetMessageW returns 0) and also on an error, which
// is -1 and would loop forever if only tested for nonzero.
void Background::run() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Returns at once; the loop in run() then takes END_MESSAGE, destroys the window and ends through
// WM_DESTROY.
void Background::end() {
  if (state_->window != nullptr) ::PostMessageW(state_->window, END_MESSAGE, 0, 0);
}

// False when no window is found, the request is refused or no answer comes within 10 seconds; in
// the last case the other process may still have acted on it.
bool hand_to_background(const OpenRequest& request, const char* window_class) {
  HWND window = ::FindWindowW(detail::to_wide(window_class).c_str(), nullptr);
  if (window == nullptr) return false;
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // Granted before the request is sent, because the receiver may bring a window to the front while
  // handling it.
  if (process != 0) ::AllowSetForegroundWindow(process);
  std::string bytes = request.window ? "w" : "-";
  if (request.document) bytes += std::to_string(*request.document);
  COPYDATASTRUCT data{OPEN_REQUEST_DATA, static_cast<DWORD>(bytes.size()), bytes.data()};
  DWORD_PTR answer = FALSE;
  return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                               &answer) != 0 &&
         answer == TRUE;
}

// True means that the process was started, not that its window is open yet.
bool start_dashboard_window(std::optional<long long> document) {
  const std::filesystem::path program = app_base_dir() / L"papyrn-dashboard.exe";
  std::string line = windows_argument(path_to_utf8(program));
  if (document) line += " --document " + std::to_string(*document);
  std::wstring command_line;
  try {
    command_line = detail::to_wide(line);
  } catch (const std::invalid_argument&) {
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The line is passed through data() because CreateProcessW may write into that buffer.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    return false;
  }
  // Closing these handles does not end the new process; keeping them would leak both.
  detail::UniqueHandle process(started.hProcess);
  detail::UniqueHandle thread(started.hThread);
  ::AllowSetForegroundWindow(started.dwProcessId);
  return true;
}

}  // namespace dashboard::platform
