// Process start: settings and page token.
#include "server/server_config.hpp"

#include <exception>

#include "common/state_location.hpp"
#include "platform/platform.hpp"
#include "server/page_token.hpp"

namespace dashboard::server {

// The object is filled while still mutable and returned as a pointer to const, so the threads that
// share it can read it without a lock.
std::shared_ptr<const ServerConfig> load_config() {
  auto config = std::make_shared<ServerConfig>();
  config->settings = common::Settings::from_environment(platform::app_base_dir());
  config->page_token = make_page_token();
  return config;
}

std::shared_ptr<const ServerConfig> load_config_or_report(std::ostream& errors) {
  std::shared_ptr<const ServerConfig> config;
  try {
    config = load_config();
  } catch (const std::exception& e) {
    errors << e.what() << std::endl;
    return nullptr;
  }
  // Runs second because it needs the loaded settings; both failures end in a null pointer, which
  // the caller must test for.
  if (std::optional<std::string> problem = common::state_location_problem(config->settings)) {
    errors << *problem << std::endl;
    return nullptr;
  }
  return config;
}

std::string page_url(const common::Settings& settings) {
  return "http://127.0.0.1:" + std::to_string(settings.DASHBOARD_PORT) + "/";
}

std::string card_url(const common::Settings& settings, std::string_view group_key) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url = page_url(settings) + "?card=";
  for (char c : group_key) {
    // Unsigned, because a negative char from UTF-8 text would index outside HEX.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      url += c;
    } else {
      url += '%';
      // High four bits first, then the low four: '/' is 0x2F, so 2 and 15 give %2F.
      url += HEX[b >> 4];
      url += HEX[b & 15];
    }
  }
  return url;
}

}  // namespace dashboard::server
