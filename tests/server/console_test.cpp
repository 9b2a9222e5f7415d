// The console entry as a program: its messages with the port free and taken,
// the browser request, Ctrl+C ending it with status 0, and the temporary files
// of cut rewrites removed at start.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "store/annotations.hpp"
#include "support/env.hpp"
#include "support/http_client.hpp"
#include "support/loopback_socket.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// Runs the console server binary as a child process and judges it from outside: by its output
// lines, its HTTP answers, the files it leaves and its exit status. The fixture gives a test its
// own directory and port, and start() passes both on through environment variables. Tests that
// need another state layout, a second server or a bad setting launch the process themselves. Where
// requests follow, the two start lines are read first, as the sign that the server is up.
class ConsoleTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // One value for the whole test, so that the server's environment, the requests and the expected
  // messages name the same port.
  int port = testing::free_port();

  // Returns without waiting for the server to listen; the caller reads the start lines before it
  // sends a request. The opener is a fake that leaves the requested address in opened.log.
  std::unique_ptr<testing::Subprocess> start() {
    testing::Environment env = testing::fake_opener_env(dir / "bin", dir / "opened.log");
    env["PAPYRN_DASHBOARD_PORT"] = std::to_string(port);
    env["PAPYRN_DASHBOARD_DB"] = platform::path_to_utf8(dir / "state" / "dashboard.db");
    // Names the place where a page file would go, so that a test can check that none appears
    // there.
    env["PAPYRN_DASHBOARD_HTML"] = platform::path_to_utf8(dir / "dashboard.html");
    return std::make_unique<testing::Subprocess>(
        std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"}, env);
  }
};

TEST_F(ConsoleTest, ServesUntilInterruptedThenEndsWithZero) {
  auto child = start();
  // A console program's lines end the platform's way (CR LF on Windows).
  std::string out = child->read_lines(2, 10s);
  EXPECT_EQ(out, platform::with_native_line_ends("대시보드 서버 시작: http://127.0.0.1:" + std::to_string(port) +
                                                 "/\n이 창을 닫지 않아야 대시보드가 계속 동작합니다. 종료하려면 Ctrl+C.\n"));
  auto r = testing::send_raw(port, testing::make_request("GET", "/api/status", port));
  EXPECT_EQ(r.status, 200);
  // nullopt means that the 300 ms passed with the process still running.
  EXPECT_EQ(child->wait(300ms), std::nullopt) << "it must keep serving";
  // The browser's opener runs detached; give it a moment to write.
  for (int i = 0; i < 100 && testing::read_text(dir / "opened.log").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(testing::read_text(dir / "opened.log"), "http://127.0.0.1:" + std::to_string(port) + "/\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "dashboard.html")) << "the console entry writes no page file";
  // The skip leaves the test function here, so it has to come after the checks that also hold
  // under Wine.
  if (testing::running_under_wine()) {
    GTEST_SKIP() << "needs real Windows for the end: Wine delivers no Ctrl+C or Ctrl+Break to a console "
                    "program whose output is a pipe (everything before this point was checked)";
  }
  child->interrupt();
  EXPECT_EQ(child->wait(10s), 0);
}

// A rewrite cut short (its process killed) leaves "<file>.tmp-<pid>-<n>"
// beside the file. The next start removes those whose process has ended or
// whose id a later process now has, and nothing else.
TEST_F(ConsoleTest, StartRemovesTemporaryFilesOfRewritesWhoseProcessEnded) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the ended and the running process are started through /bin/sh";
#endif
  // Waited for before its id goes into file names: while it still ran, the server would be right
  // to keep those files.
  testing::Subprocess ended({"/bin/sh", "-c", "exit 0"}, {});
  ASSERT_EQ(ended.wait(10s), 0);
  // exec lets sleep take over the shell's process id, so the id in the names belongs to a process
  // that outlives the server's start.
  testing::Subprocess running({"/bin/sh", "-c", "exec sleep 60"}, {});
  const std::string gone = std::to_string(ended.pid());
  const std::string live = std::to_string(running.pid());
  const std::filesystem::path state = dir / "state";
  const std::filesystem::path archive = state / "chat_history_archive";
  // Files with the ended id are still kept when the name is not exactly a rewrite's: no number at
  // the end, "1x" as the number, "x" before the id, or a base name such as notes.csv.
  struct {
    std::filesystem::path file;
    bool removed;
    bool written_before_its_process = false;
  } cases[] = {
      {state / ("feedback.csv.tmp-" + gone + "-0"), true},
      {state / ("chat_history.json.tmp-" + gone + "-12"), true},
      {state / ("dashboard.html.tmp-" + gone + "-3"), true},
      {archive / ("chat_history_20260101_090000.json.tmp-" + gone + "-1"), true},
      {state / ("card_status.csv.tmp-" + live + "-4"), true, true},  // the id was reused
      {state / ("card_status.csv.tmp-" + live + "-5"), false},       // a rewrite in progress
      {state / ("feedback.csv.tmp-" + gone), false},
      {state / ("feedback.csv.tmp-" + gone + "-1x"), false},
      {state / ("feedback.csv.tmp-x" + gone + "-1"), false},
      {state / ("notes.csv.tmp-" + gone + "-0"), false},
      {state / "feedback.csv.lock", false},
      {archive / ("notes.json.tmp-" + gone + "-1"), false},
  };
  for (const auto& c : cases) {
    // Written after `running` started, so with its time left alone the file can be that process's
    // own work (case -5, kept). Set back one hour it is older than the process, which therefore
    // cannot have written it (case -4, removed).
    testing::write_text(c.file, "x");
    if (c.written_before_its_process) {
      std::filesystem::last_write_time(c.file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
  }
  testing::Subprocess child({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
                            testing::console_server_env(state, port, dir / "bin"));
  // rfind from position 0 tests for a prefix. The checks below do not poll, so the removal must be
  // over by the time these lines are out.
  ASSERT_EQ(child.read_lines(2, 10s).rfind("대시보드 서버 시작", 0), 0u);
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(c.file), !c.removed) << platform::path_to_utf8(c.file.filename());
  }
}

TEST_F(ConsoleTest, PortTakenPrintsTheMessageAndEndsAtOnce) {
  testing::LoopbackSocket holder;
  ASSERT_TRUE(holder.listen_on(port));
  auto child = start();
  EXPECT_EQ(child->wait(10s), 0);
  EXPECT_EQ(child->read_lines(2, 1s),
            platform::with_native_line_ends("포트 " + std::to_string(port) +
                                            "이 이미 사용 중입니다. papyrn이 이미 대시보드 서버를 띄워둔 것 같습니다.\n"
                                            "이 창을 닫지 않아야 대시보드가 계속 동작합니다. 종료하려면 Ctrl+C.\n"));
}

// Two processes over the same state files, as when the document watcher serves
// besides the window: their changes of one file interleave, and none may be lost.
TEST_F(ConsoleTest, TwoServersOverTheSameStateLoseNoChange) {
  // 8 clients with 10 rounds give 80 ids such as "3-7", none used twice, so each file must end
  // with 80 entries; a repeated id could hide a lost one.
  constexpr int CLIENTS = 8;
  constexpr int EACH = 10;
  const int ports[2] = {port, testing::free_port()};
  std::vector<std::unique_ptr<testing::Subprocess>> servers;
  std::string tokens[2];
  for (int i = 0; i < 2; ++i) {
    servers.push_back(std::make_unique<testing::Subprocess>(
        std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
        testing::console_server_env(dir / "state", ports[i], dir / ("bin" + std::to_string(i)))));
    ASSERT_EQ(servers[i]->read_lines(2, 10s).rfind("대시보드 서버 시작", 0), 0u);
    // Each server has a token of its own, so a post must carry the one of the server it goes to.
    tokens[i] = testing::page_token_of(testing::send_raw(ports[i], testing::make_request("GET", "/", ports[i])).body);
    ASSERT_FALSE(tokens[i].empty());
  }
  std::atomic<int> failures{0};
  auto post = [&](int server, const std::string& target, const std::string& body) {
    auto r = testing::send_raw(ports[server], testing::make_request("POST", target, ports[server],
                                                                    {"X-Papyrn-Chat-Token: " + tokens[server]}, &body));
    // Counted in an atomic, since eight client threads post at once, and compared after they have
    // joined.
    if (r.body != "{\"ok\": true}") ++failures;
  };
  std::vector<std::thread> clients;
  for (int c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < EACH; ++i) {
        std::string id = std::to_string(c) + "-" + std::to_string(i);
        // The sums spread each file's changes over both servers: client 3 in round 4 sends the
        // status and the memo to server 1 (7 % 2) and the link to server 0 (8 % 2), while client 4
        // does the reverse in that round.
        post((c + i) % 2, "/card-status", "{\"doc_key\": \"K" + id + "\", \"status\": \"done\"}");
        post((c + i + 1) % 2, "/link-card", "{\"filename\": \"f" + id + ".hwp\", \"group_key\": \"G\"}");
        post((c + i) % 2, "/feedback", "{\"text\": \"memo " + id + "\", \"doc_key\": \"K" + id + "\"}");
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  // Reads the files directly instead of asking a server. A change overwritten by the other process
  // was still answered with ok, so only these counts reveal it.
  common::Settings state = common::Settings::in_directory(dir / "state");
  EXPECT_EQ(store::read_card_status(state).size(), static_cast<std::size_t>(CLIENTS * EACH));
  EXPECT_EQ(store::read_group_links(state).size(), static_cast<std::size_t>(CLIENTS * EACH));
  EXPECT_EQ(store::read_feedback(state).size(), static_cast<std::size_t>(CLIENTS * EACH));
}

// "87a" begins with digits: a parser that stops at the first other character would accept it as
// 87.
TEST_F(ConsoleTest, PortSettingThatIsNotANumberStopsTheStart) {
  testing::Subprocess child({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
                            {{"PAPYRN_DASHBOARD_PORT", "87a"}});
  auto status = child.wait(10s);
  // Asserted first because the next line dereferences the status, which is empty if the process is
  // still running after 10 seconds.
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
}

}  // namespace
}  // namespace dashboard::server
