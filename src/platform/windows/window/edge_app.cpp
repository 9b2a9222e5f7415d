// Microsoft Edge as the window when no WebView2 runtime will do: --app opens
// the page in an app window without browser controls. A profile of our own
// (below the state directory) makes the started msedge.exe the browser
// process of that window, not a messenger to an Edge the user already runs,
// so its end is the window's end. A hidden window of ours stands for it when
// the window entry is started again: the same address brings Edge's window
// forward, another one (a card) opens in a new window of that Edge.
#include <string>

#include "platform/env.hpp"
#include "platform/paths.hpp"
#include "platform/quoting.hpp"
#include "platform/windows/handle-windows.hpp"
#include "platform/windows/text-windows.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

constexpr wchar_t APP_PATH_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

std::optional<std::filesystem::path> existing_file(std::wstring path) {
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return std::filesystem::path(path);
}

struct EdgeApp {
  const WindowSpec& spec;
  const std::filesystem::path& edge;
  std::filesystem::path profile;
  DWORD process = 0;
};

std::wstring command_line_for(const EdgeApp& app, const std::string& url) {
  return detail::to_wide(windows_argument(path_to_utf8(app.edge)) + " " + windows_argument("--app=" + url) + " " +
                         windows_argument("--user-data-dir=" + path_to_utf8(app.profile)) + " " +
                         windows_argument("--window-size=" + std::to_string(app.spec.width) + "," +
                                          std::to_string(app.spec.height)) +
                         " --no-first-run");
}

// Edge's own process, or nothing when it cannot start.
std::optional<PROCESS_INFORMATION> start_edge(const EdgeApp& app, const std::string& url) {
  std::wstring command_line = command_line_for(app, url);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(app.edge.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    return std::nullopt;
  }
  return started;
}

BOOL CALLBACK bring_forward_if_edges(HWND window, LPARAM edge_process) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != static_cast<DWORD>(edge_process) || !::IsWindowVisible(window) ||
      ::GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  bring_to_front(window);
  return FALSE;
}

void handed(const EdgeApp& app, const std::wstring& url) {
  if (url == detail::to_wide(app.spec.url)) {
    ::EnumWindows(&bring_forward_if_edges, static_cast<LPARAM>(app.process));
    return;
  }
  // This Edge takes the new window into its own process; the one started for
  // it ends at once, and is not waited for.
  if (auto started = start_edge(app, detail::to_utf8(url))) {
    detail::UniqueHandle process(started->hProcess);
    detail::UniqueHandle thread(started->hThread);
    ::AllowSetForegroundWindow(started->dwProcessId);
  }
}

LRESULT CALLBACK stand_in_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* app = reinterpret_cast<const EdgeApp*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COPYDATA && app != nullptr) {
    std::optional<std::wstring> url = handed_url(lparam, app->spec.app_id);
    if (!url) return FALSE;
    if (app->process != 0) ::AllowSetForegroundWindow(app->process);
    handed(*app, *url);
    return TRUE;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The hidden window that a second start finds; it goes with the caller's scope.
class StandIn {
 public:
  explicit StandIn(EdgeApp& app) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &stand_in_procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = EDGE_WINDOW_CLASS;
    ::RegisterClassExW(&window_class);
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, EDGE_WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), &app);
  }
  ~StandIn() {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

 private:
  HWND window_;
};

}  // namespace

std::optional<std::filesystem::path> find_edge() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (bool wow64_32 : {false, true}) {
      if (auto registered = registry_text(root, APP_PATH_KEY, nullptr, wow64_32)) {
        if (auto edge = existing_file(*registered)) return edge;
      }
    }
  }
  for (const char* folder : {"ProgramFiles(x86)", "ProgramFiles"}) {
    std::optional<std::string> base = env_value(folder);
    if (!base || base->empty()) continue;
    if (auto edge = existing_file(path_from_utf8(*base).wstring() + L"\\Microsoft\\Edge\\Application\\msedge.exe")) {
      return edge;
    }
  }
  return std::nullopt;
}

bool run_edge_app(const WindowSpec& spec, const std::filesystem::path& edge) {
  EdgeApp app{spec, edge, spec.data_dir / "edge-app"};
  std::error_code ec;
  std::filesystem::create_directories(app.profile, ec);
  std::optional<PROCESS_INFORMATION> started = start_edge(app, spec.url);
  if (!started) return false;
  detail::UniqueHandle process(started->hProcess);
  detail::UniqueHandle thread(started->hThread);
  app.process = started->dwProcessId;
  StandIn stand_in(app);
  // The UI thread keeps its messages flowing while Edge runs: the shell and
  // COM post to it, and a thread that stops reading them hangs whoever sends.
  HANDLE waited = process.get();
  for (;;) {
    DWORD woke = ::MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace dashboard::platform::window
