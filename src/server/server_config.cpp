// Process start: settings and page token.
#include "server/server_config.hpp"

#include <exception>
#include <mutex>
#include <set>

#include "common/state_location.hpp"
#include "platform/platform.hpp"
#include "server/dashboard_port.hpp"
#include "server/page_token.hpp"

namespace dashboard::server {

std::shared_ptr<const ServerConfig> load_config() {
  auto config = std::make_shared<ServerConfig>();
  config->settings = common::Settings::from_environment(platform::app_base_dir());
  config->page_token = make_page_token();
  return config;
}

std::shared_ptr<const ServerConfig> with_notices(std::shared_ptr<const ServerConfig> config,
                                                 std::function<void(const std::string&)> sink) {
  struct Said {
    std::mutex mutex;  // guards lines
    std::set<std::string, std::less<>> lines;
  };
  auto copy = std::make_shared<ServerConfig>(*config);
  copy->notice = [sink = std::move(sink), said = std::make_shared<Said>()](const std::string& line) {
    {
      std::lock_guard lock(said->mutex);
      if (!said->lines.insert(line).second) return;
    }
    sink(line);
  };
  return copy;
}

std::shared_ptr<const ServerConfig> load_config_or_report(std::ostream& errors) {
  std::shared_ptr<const ServerConfig> config;
  try {
    config = load_config();
  } catch (const std::exception& e) {
    errors << e.what() << std::endl;
    return nullptr;
  }
  if (std::optional<std::string> problem = common::state_location_problem(config->settings)) {
    errors << *problem << std::endl;
    return nullptr;
  }
  return config;
}

std::string page_url(const common::Settings& settings) {
  return "http://127.0.0.1:" + std::to_string(dashboard_port(settings)) + "/";
}

std::string card_url(const common::Settings& settings, std::string_view group_key) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url = page_url(settings) + "?card=";
  for (char c : group_key) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += HEX[b >> 4];
      url += HEX[b & 15];
    }
  }
  return url;
}

}  // namespace dashboard::server
