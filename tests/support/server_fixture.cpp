// Server fixture for tests.
#include "support/server_fixture.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/paths.hpp"
#include "support/env.hpp"
#include "support/http_client.hpp"

namespace dashboard::testing {

// Starts a background server whose state, fake opener and opener log lie in one temporary
// directory, and builds the environment for a console server run as a child. The fixture puts the
// opener's variables into this process before the server starts and restores the old ones after it
// has stopped. An Environment holds nothing for a variable that was unset, and restore_env then
// removes it again. Which files were opened is learnt by polling the log.
Environment install_fake_opener(const std::filesystem::path& bin_dir, const std::filesystem::path& log) {
  Environment previous;
  for (const auto& [name, value] : fake_opener_env(bin_dir, log)) {
    previous[name] = get_env(name);
    if (value) {
      set_env(name, *value);
    } else {
      unset_env(name);
    }
  }
  return previous;
}

void restore_env(const Environment& previous) {
  for (const auto& [name, value] : previous) {
    if (value) {
      set_env(name, *value);
    } else {
      unset_env(name);
    }
  }
}

Environment console_server_env(const std::filesystem::path& state, int port, const std::filesystem::path& bin_dir) {
  auto text = [](const std::filesystem::path& p) { return platform::path_to_utf8(p); };
  Environment env = fake_opener_env(bin_dir, bin_dir / "opened.log");
  // insert keeps an entry that already exists, so a name set by fake_opener_env would win over one
  // listed here.
  env.insert({
      {"PAPYRN_DASHBOARD_PORT", std::to_string(port)},
      {"PAPYRN_DASHBOARD_DB", text(state / "dashboard.db")},
      {"PAPYRN_DASHBOARD_HTML", text(state / "dashboard.html")},
      {"PAPYRN_FEEDBACK_CSV", text(state / "feedback.csv")},
      {"PAPYRN_CARD_STATUS_CSV", text(state / "card_status.csv")},
      {"PAPYRN_CARD_ASSIGNMENT_CSV", text(state / "card_assignment.csv")},
      {"PAPYRN_GROUP_LINKS_CSV", text(state / "group_links.csv")},
      {"PAPYRN_CARD_DEADLINES_CSV", text(state / "card_deadlines.csv")},
      {"PAPYRN_SCHEDULE_CSV", text(state / "schedule.csv")},
      {"PAPYRN_CHAT_SETTINGS_FILE", text(state / "chat_settings.json")},
      {"PAPYRN_CHAT_HISTORY_FILE", text(state / "chat_history.json")},
  });
  return env;
}

std::string page_token_of(const std::string& page) {
  const std::string marker = "<script id=\"chatToken\" type=\"application/json\">\"";
  std::size_t start = page.find(marker);
  if (start == std::string::npos) return {};
  start += marker.size();
  // The marker ends with the token's opening quote, so the token runs to the next quote: "abc" in
  // the page gives abc. Escapes are not decoded.
  return page.substr(start, page.find('"', start) - start);
}

ServerFixture::ServerFixture() {
  config_ = std::make_shared<server::ServerConfig>();
  config_->settings = common::Settings::in_directory(dir_.path() / "state");
  config_->page_token = TEST_TOKEN;
  replaced_env_ = install_fake_opener(dir_.path() / "bin", dir_.path() / "opened.log");
  // Another process can take the port between free_port and the server's start, so each failed
  // start tries a newly asked port. The setting is updated each time to match the port in use.
  for (int attempt = 0; attempt < 20 && !server_; ++attempt) {
    port_ = free_port();
    config_->settings.DASHBOARD_PORT = port_;
    server_ = server::start_server_background(config_, "127.0.0.1", port_);
  }
  if (!server_) throw std::runtime_error("no free port for the test server");
}

ServerFixture::~ServerFixture() {
  // Stopping comes first, so that no request still in progress sees the real opener's environment.
  // dir_ is removed only after this body, when the members go.
  server_->stop();
  restore_env(replaced_env_);
}

std::vector<std::string> ServerFixture::opened(std::size_t expected) const {
  // Counts line breaks, so a line only partly written does not count yet. Running out of time is
  // no error: the caller gets what the log holds, and the last call still waits for it to settle,
  // which also shows files opened beyond the expected number.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
    std::string text = read_text(dir_.path() / "opened.log");
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= expected) break;
  }
  return opened();
}

std::vector<std::string> ServerFixture::opened() const {
  // The opener runs detached, and under Wine it starts slowly: the log counts
  // once it has stayed the same for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string text = read_text(dir_.path() / "opened.log");
  auto unchanged_since = std::chrono::steady_clock::now();
  // An empty log gets 1500 ms because the opener may not have written yet; after the first text
  // 300 ms without a change are enough. A single line seen at 400 ms thus returns at about 700 ms,
  // and a log that keeps changing is cut off at the deadline.
  while (std::chrono::steady_clock::now() < deadline &&
         std::chrono::steady_clock::now() - unchanged_since < std::chrono::milliseconds(text.empty() ? 1500 : 300)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string now = read_text(dir_.path() / "opened.log");
    if (now != text) {
      text = std::move(now);
      unchanged_since = std::chrono::steady_clock::now();
    }
  }
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace dashboard::testing
