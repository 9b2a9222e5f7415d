// The record is the port in decimal and a line end, replaced whole, so a
// reader never sees half of one. It exists only while the port is not the
// default one, and is written only when it changes, since the document watcher
// settles again every few seconds while another process of ours serves.
#include "server/dashboard_port.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace dashboard::server {
namespace {

constexpr const char* PORT_FILE_NAME = "papyrn-port";
constexpr int HIGHEST_PORT = 65535;

std::optional<int> recorded_port(const common::Settings& settings) {
  try {
    std::optional<std::string> text = platform::read_file(port_file_path(settings), 64);
    if (!text) return std::nullopt;
    std::optional<long long> port = common::parse_decimal_int(common::trim(*text));
    if (!port) return std::nullopt;
    std::vector<int> candidates = candidate_ports(settings);
    if (std::find(candidates.begin(), candidates.end(), *port) == candidates.end()) return std::nullopt;
    return static_cast<int>(*port);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::filesystem::path port_file_path(const common::Settings& settings) {
  return settings.DB_PATH.parent_path() / PORT_FILE_NAME;
}

std::vector<int> candidate_ports(const common::Settings& settings) {
  std::vector<int> ports{settings.DASHBOARD_PORT};
  if (settings.DASHBOARD_PORT_SET || settings.DASHBOARD_PORT <= 0) return ports;
  for (int p = settings.DASHBOARD_PORT + 1; p <= std::min(HIGHEST_PORT, settings.DASHBOARD_PORT + FALLBACK_PORTS); ++p) {
    ports.push_back(p);
  }
  return ports;
}

int dashboard_port(const common::Settings& settings) noexcept {
  if (settings.DASHBOARD_PORT_SET) return settings.DASHBOARD_PORT;
  return recorded_port(settings).value_or(settings.DASHBOARD_PORT);
}

void record_dashboard_port(const common::Settings& settings, int port) noexcept {
  if (settings.DASHBOARD_PORT_SET || dashboard_port(settings) == port) return;
  try {
    const std::filesystem::path file = port_file_path(settings);
    if (port == settings.DASHBOARD_PORT) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      return;
    }
    platform::create_parent_dirs(file);
    platform::replace_file(file, std::to_string(port) + "\n", false);
  } catch (const std::exception&) {
    // Unrecorded, the port is still served, but only a start that settles
    // on it itself reaches it.
  }
}

}  // namespace dashboard::server
