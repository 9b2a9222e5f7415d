// Microsoft Edge as the window when no WebView2 runtime will do: --app opens
// the page in an app window without browser controls. A profile of our own
// (below the state directory) makes the started msedge.exe the browser
// process of that window, not a messenger to an Edge the user already runs,
// so its end is the window's end.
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
  const std::filesystem::path profile = spec.data_dir / "edge-app";
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  std::wstring command_line = detail::to_wide(
      windows_argument(path_to_utf8(edge)) + " " + windows_argument("--app=" + spec.url) + " " +
      windows_argument("--user-data-dir=" + path_to_utf8(profile)) + " " +
      windows_argument("--window-size=" + std::to_string(spec.width) + "," + std::to_string(spec.height)) +
      " --no-first-run");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(edge.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    return false;
  }
  detail::UniqueHandle process(started.hProcess);
  detail::UniqueHandle thread(started.hThread);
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
