// The server start beside another user's dashboard: with the default port
// held by a dashboard of nobody's (the console server run through runuser),
// ours takes the next port and records it, and the window's probe does not
// take theirs, which refuses us, for ours; a port of our own user's keeps
// today's answer (no server), as does a port that was chosen; once theirs is
// gone, ours is back on the default port with no record.
#include "server/http_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/socket_owner.hpp"
#include "server/dashboard_port.hpp"
#include "server/server_check.hpp"
#include "support/http_client.hpp"
#include "support/loopback_socket.hpp"
#include "support/other_user.hpp"
#include "support/server_fixture.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// A port that was free a moment ago, with the one after it free too.
int two_free_ports() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int port = testing::free_port();
    testing::LoopbackSocket next;
    if (port < 65535 && next.listen_on(port + 1)) return port;
  }
  throw std::runtime_error("no two free ports in a row");
}

bool listened_by_other_user(int port, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (platform::port_listener_owner(static_cast<std::uint16_t>(port)) == platform::SocketOwner::other_user) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(PortFallback, AnotherUsersDashboardOnTheDefaultPortSendsOursToTheNext) {
  if (auto why = testing::other_user_missing()) GTEST_SKIP() << *why;
  const int port = two_free_ports();
  testing::TempDir theirs;
  auto env = testing::console_server_env(theirs / "state", port, theirs / "bin");
  std::filesystem::create_directories(theirs / "state");
  testing::give_to_other_user(theirs.path());
  testing::OtherUserProgram their_server({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"}, env);
  ASSERT_TRUE(listened_by_other_user(port, 10s)) << their_server.read_lines(2, 1s);

  testing::TempDir dir;
  auto config = std::make_shared<ServerConfig>();
  config->settings = common::Settings::in_directory(dir / "state");
  config->settings.DASHBOARD_PORT = port;
  config->page_token = testing::TEST_TOKEN;
  const common::Settings& settings = config->settings;

  auto ours = start_server_background(config);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->port(), port + 1);
  EXPECT_EQ(testing::read_text(port_file_path(settings)), std::to_string(port + 1) + "\n");
  EXPECT_EQ(page_url(settings), "http://127.0.0.1:" + std::to_string(port + 1) + "/");
  EXPECT_TRUE(dashboard_answers(port + 1, 3s));
  EXPECT_FALSE(dashboard_answers(port, 3s)) << "their dashboard answers us with 403";

  BindFailure failure = BindFailure::other;
  EXPECT_EQ(start_server_background(config, "127.0.0.1", std::nullopt, &failure), nullptr)
      << "the next port is our own program's";
  EXPECT_EQ(failure, BindFailure::in_use);
  EXPECT_EQ(dashboard_port(settings), port + 1);

  auto chosen = std::make_shared<ServerConfig>(*config);
  chosen->settings.DASHBOARD_PORT_SET = true;
  failure = BindFailure::other;
  EXPECT_EQ(start_server_background(chosen, "127.0.0.1", std::nullopt, &failure), nullptr)
      << "a chosen port is the only one tried";
  EXPECT_EQ(failure, BindFailure::in_use);
  EXPECT_EQ(page_url(chosen->settings), "http://127.0.0.1:" + std::to_string(port) + "/");

  ours->stop();
  their_server.interrupt();
  ASSERT_TRUE(their_server.wait(10s).has_value());
  auto back = start_server_background(config);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->port(), port);
  EXPECT_FALSE(std::filesystem::exists(port_file_path(settings)));
  back->stop();
}

}  // namespace
}  // namespace dashboard::server
