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
