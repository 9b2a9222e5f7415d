// Which proxy a hosted-API request goes through: a proxy variable of the
// environment wins (libcurl reads those itself); otherwise the system's fixed
// proxy, for the request's scheme; loopback addresses never go through one.
#pragma once

#include <optional>
#include <string>

#include "platform/system_proxy.hpp"

namespace dashboard::chat::detail {

struct ProxyChoice {
  std::string proxy;     // for CURLOPT_PROXY
  std::string no_proxy;  // for CURLOPT_NOPROXY: comma-separated hosts and domain suffixes
};

// The system setting's proxy for `https` or plain http requests, with its
// bypass list turned into libcurl's form and the loopback names added; nothing
// when the setting names no proxy for that scheme.
std::optional<ProxyChoice> proxy_from_system(const platform::SystemProxy& system, bool https);

// True iff one of the proxy variables libcurl reads is set and not empty.
bool proxy_set_in_environment();

}  // namespace dashboard::chat::detail
