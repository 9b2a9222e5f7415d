// The server as a process under pressure: with few descriptors to spare it
// drops what it cannot take and stays alive.
#include "server/http_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// More idle connections than a lowered descriptor limit allows: the server
// cannot accept them all, must not end, and serves again once they are gone.
TEST(HttpServer, RunningOutOfDescriptorsDropsConnectionsNotTheServer) {
  constexpr int LIMIT = 64;
  constexpr int HELD = 3 * LIMIT;
  testing::TempDir dir;
  const int port = testing::free_port();
  testing::Subprocess child(
      {"/bin/sh", "-c", "ulimit -n " + std::to_string(LIMIT) + " && exec \"$0\"",
       std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
      testing::console_server_env(dir / "state", port, dir / "bin"));
  ASSERT_EQ(child.read_lines(2, 10s).rfind("대시보드 서버 시작", 0), 0u);

  {
    std::vector<std::unique_ptr<testing::IdleConnection>> held;
    for (int i = 0; i < HELD; ++i) held.push_back(std::make_unique<testing::IdleConnection>(port));
    std::this_thread::sleep_for(1500ms);  // the server takes what it can meanwhile
    ASSERT_EQ(child.wait(0ms), std::nullopt) << "the server ended";
  }

  int status = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; status != 200 && std::chrono::steady_clock::now() < deadline;) {
    status = testing::send_raw(port, testing::make_request("GET", "/api/status", port), false, 5s).status;
    if (status != 200) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(child.wait(0ms), std::nullopt);
}

}  // namespace
}  // namespace dashboard::server
