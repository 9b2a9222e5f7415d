// WinHttpGetIEProxyConfigForCurrentUser: the strings it returns are the
// caller's, freed with GlobalFree.
#include <windows.h>

#include <winhttp.h>

#include "platform/system_proxy.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {

// Reads the current user's proxy settings and returns the proxy with its bypass list as UTF-8, or
// nothing when the query fails or names no proxy, even if a configuration script is set.
std::optional<SystemProxy> system_proxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  std::optional<SystemProxy> out;
  if (config.lpszProxy != nullptr && config.lpszProxy[0] != L'\0') {
    out = SystemProxy{detail::to_utf8(config.lpszProxy),
                      config.lpszProxyBypass != nullptr ? detail::to_utf8(config.lpszProxyBypass) : std::string()};
  }
  // The script address is freed too, though the result leaves it out.
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text != nullptr) ::GlobalFree(text);
  }
  return out;
}

}  // namespace dashboard::platform
