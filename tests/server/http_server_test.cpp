// The server as a process under pressure: with few descriptors to spare it
// drops what it cannot take and stays alive; a client that sent more than was
// read, and reads slowly, still gets the whole response; a burst of requests
// leaves no more idle threads behind than allowed; a write past the file-size
// limit fails that request only.
#include "server/http_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "store/document_store.hpp"

#include "support/http_client.hpp"
#include "support/loopback_socket.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// More idle connections than a lowered descriptor limit allows: the server
// cannot accept them all, must not end, and serves again once they are gone.
TEST(HttpServer, RunningOutOfDescriptorsDropsConnectionsNotTheServer) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows has no descriptor limit (ulimit -n) to lower for a process";
#endif
  constexpr int LIMIT = 64;
  constexpr int HELD = 3 * LIMIT;
  testing::TempDir dir;
  const int port = testing::free_port();
  auto env = testing::console_server_env(dir / "state", port, dir / "bin");
  // In a sanitizer build: UBSan proves a vtable readable through a pipe of its
  // own, which it cannot make with no descriptor left, and then reports every
  // virtual call as made through an invalid vptr, often without the type a
  // suppression would name. That check goes on here (it alone may recover);
  // every other check still ends the process.
  testing::write_text(dir / "ubsan.supp", "vptr_check:*\n");
  env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=0:suppressions=" + (dir / "ubsan.supp").string();
  testing::Subprocess child(
      {"/bin/sh", "-c", "ulimit -n " + std::to_string(LIMIT) + " && exec \"$0\"",
       std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
      env);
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

// Sends `request`, then a moment later `more` (as much of it as the server
// takes), through a socket with a small receive buffer, then reads the answer
// slowly, as a busy client does.
std::string slow_exchange(int port, const std::string& request, const std::string& more) {
  testing::LoopbackSocket socket;
  socket.set_receive_buffer(2048);
  socket.set_timeouts(10s);
  std::string answer;
  auto send_all = [&socket](const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      long n = socket.send_some(bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  };
  if (socket.connect(port)) {
    send_all(request);
    std::this_thread::sleep_for(100ms);  // the server has read the request by now
    send_all(more);
    std::this_thread::sleep_for(300ms);  // and has written what it could and closed
    char chunk[512];
    for (long n; (n = socket.receive_some(chunk, sizeof chunk)) > 0;) {
      answer.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(1ms);
    }
  }
  return answer;
}

// Bytes the server never reads (a second request after the first, a body that
// /chat-new ignores) must not make it reset the connection while the response
// is still on its way.
TEST(HttpServer, ResponsesArriveWholeWhenTheRequestHeldUnreadBytes) {
  testing::ServerFixture server;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  const std::string token = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN + "\r\n";
  struct Case {
    std::string name;
    std::string request;
    std::string more;
  } cases[] = {
      {"page, then a second request", "GET / HTTP/1.0\r\n" + host + "\r\n", "GET /api/status HTTP/1.0\r\n" + host + "\r\n"},
      {"page with a body", "GET / HTTP/1.0\r\n" + host + "Content-Length: 5000\r\n\r\n", std::string(5000, 'x')},
      {"new conversation with an ignored body", "POST /chat-new HTTP/1.0\r\n" + host + token + "Content-Length: 2\r\n\r\n",
       "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer = slow_exchange(server.port(), c.request, c.more);
    std::size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << answer.substr(0, 200);
    std::size_t length_at = answer.find("Content-Length: ");
    ASSERT_LT(length_at, head_end);
    EXPECT_EQ(std::stoul(answer.substr(length_at + 16)), answer.size() - head_end - 4);
    EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK", 0), 0u);
  }
}

// A file-size limit stands in for a full disk. A write past it must fail,
// not end the server: the memo append is cut back to the old file, the
// card-status rewrite leaves no temporary file, and smaller writes go on.
TEST(HttpServer, AWritePastTheFileSizeLimitFailsOnlyThatRequest) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows has no per-process file-size limit";
#endif
  testing::TempDir dir;
  const std::filesystem::path state = dir / "state";
  const std::string memos = "\xEF\xBB\xBFtimestamp,doc_key,text\r\n2026-01-01T09:00:00,K," + std::string(1000, 'm') + "\r\n";
  testing::write_text(state / "feedback.csv", memos);
  // The database exists before: laying its schema would pass the limit.
  store::status_fingerprint(state / "dashboard.db");
  const int port = testing::free_port();
  const std::size_t limit = memos.size() + 40;  // room for one short memo row
  testing::Subprocess child({"/usr/bin/prlimit", "--fsize=" + std::to_string(limit),
                             std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
                            testing::console_server_env(state, port, dir / "bin"));
  ASSERT_EQ(child.read_lines(2, 10s).rfind("대시보드 서버 시작", 0), 0u);
  // The console server makes a token of its own: it is read from the page.
  const std::string token = testing::page_token_of(testing::send_raw(port, testing::make_request("GET", "/", port)).body);
  ASSERT_FALSE(token.empty());
  auto post = [&](const std::string& target, const std::string& body) {
    return testing::send_raw(port, testing::make_request("POST", target, port, {"X-Papyrn-Chat-Token: " + token}, &body));
  };

  EXPECT_TRUE(post("/feedback", "{\"text\": \"쉼표, \\\"따옴표\\\"가 있는 긴 메모입니다 " +
                                              std::string(40, 'x') + "\", \"doc_key\": \"K\"}")
                  .closed_without_reply);
  EXPECT_EQ(testing::read_text(state / "feedback.csv"), memos);
  EXPECT_TRUE(post("/card-status", "{\"doc_key\": \"" + std::string(2 * limit, 'k') + "\", \"status\": \"done\"}")
                  .closed_without_reply);
  for (const auto& entry : std::filesystem::directory_iterator(state)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
  ASSERT_EQ(child.wait(0ms), std::nullopt) << "the server ended";

  EXPECT_EQ(post("/feedback", "{\"text\": \"짧음\", \"doc_key\": \"K\"}").body, "{\"ok\": true}");
  EXPECT_TRUE(testing::read_text(state / "feedback.csv").starts_with(memos));
}

// The connection threads of a server process on Linux: each carries the name
// of the accepting thread that started it, since a new thread inherits the
// name of its creator; the accepting thread itself is not counted.
int connection_threads_of(int pid) {
  int named = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    if (testing::read_text(task.path() / "comm") == "dashboard-http\n") ++named;
  }
  return named - 1;
}

// A burst of page requests from many clients at once: when it is over, at
// most 8 connection threads wait for the next one, however many served it.
// Each waiting thread holds what its renders left in the allocator.
TEST(HttpServer, ABurstOfRequestsLeavesAtMostEightIdleThreads) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: the threads are counted through /proc";
#endif
  constexpr int REQUESTS = 1000;
  constexpr int CLIENTS = 50;
  testing::TempDir dir;
  for (int i = 0; i < 30; ++i) {
    store::record_document(dir / "state" / "dashboard.db",
                           {"문서" + std::to_string(i) + ".hwp", "ok", "요약 " + std::to_string(i), {}, {},
                            std::string(2000, 'x'), {}});
  }
  const int port = testing::free_port();
  testing::Subprocess child({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
                            testing::console_server_env(dir / "state", port, dir / "bin"));
  ASSERT_EQ(child.read_lines(2, 10s).rfind("대시보드 서버 시작", 0), 0u);

  std::atomic<int> served{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < REQUESTS / CLIENTS; ++i) {
        if (testing::send_raw(port, testing::make_request("GET", "/", port)).status == 200) ++served;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(served, REQUESTS);
  // Past the settle wait, after which idle threads hand memory back.
  std::this_thread::sleep_for(500ms);
  EXPECT_LE(connection_threads_of(child.pid()), 8);
}

}  // namespace
}  // namespace dashboard::server
