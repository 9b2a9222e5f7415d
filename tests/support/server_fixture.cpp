// Server fixture for tests.
#include "support/server_fixture.hpp"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/http_client.hpp"

namespace dashboard::testing {

void write_fake_opener(const std::filesystem::path& bin_dir, const std::filesystem::path& log) {
  auto script = bin_dir / "xdg-open";
  write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::string install_fake_opener(const std::filesystem::path& bin_dir, const std::filesystem::path& log) {
  write_fake_opener(bin_dir, log);
  const char* old = std::getenv("PATH");
  std::string previous = old ? old : "";
  ::setenv("PATH", (bin_dir.string() + ":" + previous).c_str(), 1);
  return previous;
}

std::map<std::string, std::optional<std::string>> console_server_env(const std::filesystem::path& state, int port,
                                                                      const std::filesystem::path& bin_dir) {
  write_fake_opener(bin_dir, bin_dir / "opened.log");
  const char* path = std::getenv("PATH");
  return {
      {"PAPYRN_DASHBOARD_PORT", std::to_string(port)},
      {"PAPYRN_DASHBOARD_DB", (state / "dashboard.db").string()},
      {"PAPYRN_DASHBOARD_HTML", (state / "dashboard.html").string()},
      {"PAPYRN_FEEDBACK_CSV", (state / "feedback.csv").string()},
      {"PAPYRN_CARD_STATUS_CSV", (state / "card_status.csv").string()},
      {"PAPYRN_CARD_ASSIGNMENT_CSV", (state / "card_assignment.csv").string()},
      {"PAPYRN_GROUP_LINKS_CSV", (state / "group_links.csv").string()},
      {"PAPYRN_SCHEDULE_CSV", (state / "schedule.csv").string()},
      {"PAPYRN_CHAT_SETTINGS_FILE", (state / "chat_settings.json").string()},
      {"PAPYRN_CHAT_HISTORY_FILE", (state / "chat_history.json").string()},
      {"PATH", bin_dir.string() + ":" + (path ? path : "")},
  };
}

std::string page_token_of(const std::string& page) {
  const std::string marker = "<script id=\"chatToken\" type=\"application/json\">\"";
  std::size_t start = page.find(marker);
  if (start == std::string::npos) return {};
  start += marker.size();
  return page.substr(start, page.find('"', start) - start);
}

ServerFixture::ServerFixture() {
  config_ = std::make_shared<server::ServerConfig>();
  config_->settings = common::Settings::in_directory(dir_.path() / "state");
  config_->page_token = TEST_TOKEN;
  old_path_ = install_fake_opener(dir_.path() / "bin", dir_.path() / "opened.log");
  for (int attempt = 0; attempt < 20 && !server_; ++attempt) {
    port_ = free_port();
    config_->settings.DASHBOARD_PORT = port_;
    server_ = server::start_server_background(config_, "127.0.0.1", port_);
  }
  if (!server_) throw std::runtime_error("no free port for the test server");
}

ServerFixture::~ServerFixture() {
  server_->stop();
  ::setenv("PATH", old_path_.c_str(), 1);
}

std::vector<std::string> ServerFixture::opened() const {
  // The opener runs detached; give it a moment to write.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> out;
  std::istringstream in(read_text(dir_.path() / "opened.log"));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace dashboard::testing
