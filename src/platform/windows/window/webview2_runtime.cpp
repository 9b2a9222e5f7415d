// Finding the installed Evergreen WebView2 runtime without WebView2Loader.dll:
// its update client records, per channel, the folder of the version in use
// (the EBWebView value of the channel's ClientState key, in the registry's
// 32-bit view), machine-wide first, then for this user. The DLL is below it.
#include <array>
#include <cwchar>
#include <string>

#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

// Stable, Beta, Dev and Canary, in the order the loader tries them.
constexpr std::array<const wchar_t*, 4> CHANNELS = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
// Runtimes older than this lack the release interfaces.
constexpr std::array<unsigned long, 4> OLDEST_VERSION = {86, 0, 616, 0};

bool version_is_usable(const std::wstring& version) {
  std::array<unsigned long, 4> parts{};
  const wchar_t* p = version.c_str();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    wchar_t* end = nullptr;
    parts[i] = std::wcstoul(p, &end, 10);
    if (end == p) return false;
    p = *end == L'.' ? end + 1 : end;
  }
  return parts >= OLDEST_VERSION;
}

}  // namespace

std::optional<std::filesystem::path> find_webview2_runtime() {
  for (const wchar_t* channel : CHANNELS) {
    std::wstring key = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\") + channel;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      std::optional<std::wstring> folder = registry_text(root, key.c_str(), L"EBWebView", true);
      if (!folder || folder->empty()) continue;
      std::filesystem::path version_folder(*folder);
      if (!version_is_usable(version_folder.filename().wstring())) continue;
      std::filesystem::path dll = version_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
      std::error_code ec;
      if (std::filesystem::is_regular_file(dll, ec)) return dll;
    }
  }
  return std::nullopt;
}

}  // namespace dashboard::platform::window
