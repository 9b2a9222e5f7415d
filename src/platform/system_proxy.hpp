// The proxy the user set for the system ("Settings > Network > Proxy", which
// WinHTTP reads as the current user's Internet Explorer configuration): a
// fixed proxy only, as the system writes it. Automatic detection and PAC
// scripts are not followed. Nothing on POSIX, where the environment's proxy
// variables are the system setting and libcurl reads them itself.
#pragma once

#include <optional>
#include <string>

namespace dashboard::platform {

struct SystemProxy {
  std::string proxy;   // "host:port", or per scheme: "http=host:port;https=host:port"
  std::string bypass;  // host patterns separated by ";" or blanks, "<local>" among them
};

std::optional<SystemProxy> system_proxy();

}  // namespace dashboard::platform
