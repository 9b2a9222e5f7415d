// A running server on a free loopback port over a temporary state directory,
// with a known page token and a fake desktop opener that records what it was
// asked to open.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/http_server.hpp"
#include "support/fake_opener.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {

inline constexpr const char* TEST_TOKEN = "test-token-0123456789abcdefghijkl";

class ServerFixture {
 public:
  ServerFixture();
  ~ServerFixture();
  int port() const { return port_; }
  const common::Settings& settings() const { return config_->settings; }
  // For a test that changes a setting between requests, never during one.
  common::Settings& mutable_settings() { return config_->settings; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // What the fake opener was asked to open, one entry per call, in order.
  std::vector<std::string> opened() const;
  // The same, once at least `expected` files were opened or a long wait is
  // over: for a test that opens several in a row, each of which the opener
  // takes its time over.
  std::vector<std::string> opened(std::size_t expected) const;

 private:
  TempDir dir_;
  std::shared_ptr<server::ServerConfig> config_;
  std::shared_ptr<server::HttpServer> server_;
  int port_ = 0;
  Environment replaced_env_;
};

// The environment of a console server child on `port`, every state file in
// `state` (the settings of Settings::in_directory), with the fake opener of
// `bin_dir` (it logs to bin_dir/opened.log).
Environment console_server_env(const std::filesystem::path& state, int port, const std::filesystem::path& bin_dir);

// The page token embedded in a served page (empty when there is none).
std::string page_token_of(const std::string& page);

}  // namespace dashboard::testing
