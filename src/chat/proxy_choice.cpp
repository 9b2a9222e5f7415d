// The system's proxy setting in libcurl's terms. "http=a:1;https=b:2" names a
// proxy per scheme, a plain "a:1" one for every scheme; in the bypass list
// "<local>" stands for names without a dot, which libcurl cannot say, so it
// becomes the loopback names that are always there anyway, and "*.school.kr"
// becomes the domain suffix ".school.kr".
#include "chat/proxy_choice.hpp"

#include <vector>

#include "common/env.hpp"

namespace dashboard::chat::detail {
namespace {

constexpr const char* LOOPBACK = "localhost,127.0.0.1,::1";

std::vector<std::string> split(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (separators.find(c) != std::string::npos) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

}  // namespace

std::optional<ProxyChoice> proxy_from_system(const platform::SystemProxy& system, bool https) {
  std::string chosen;
  std::string for_all;
  for (const std::string& entry : split(system.proxy, "; ")) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (for_all.empty()) for_all = entry;
    } else if (entry.substr(0, equals) == (https ? "https" : "http") && chosen.empty()) {
      chosen = entry.substr(equals + 1);
    }
  }
  if (chosen.empty()) chosen = for_all;
  if (chosen.empty()) return std::nullopt;
  if (chosen.find("://") == std::string::npos) chosen = "http://" + chosen;

  std::string no_proxy = LOOPBACK;
  for (std::string host : split(system.bypass, "; \t,")) {
    if (host == "<local>") continue;
    if (host.starts_with("*.")) host.erase(0, 1);
    no_proxy += "," + host;
  }
  return ProxyChoice{chosen, no_proxy};
}

bool proxy_set_in_environment() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"}) {
    std::optional<std::string> value = common::env_value(name);
    if (value && !value->empty()) return true;
  }
  return false;
}

}  // namespace dashboard::chat::detail
