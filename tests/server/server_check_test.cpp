// The window entry's question to a port it could not bind: only our own
// status JSON counts as a dashboard; a listener that says something else, or
// nothing, does not, and the probe keeps to its time limit. The page shown
// instead carries the reason escaped.
#include "server/server_check.hpp"

#include <gtest/gtest.h>

#include "server/http_server.hpp"
#include "support/fake_api_server.hpp"
#include "support/loopback_socket.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// Asks dashboard_answers about listeners of several kinds: a real server, a socket that never
// replies, a port just closed, and a fake server whose reply is swapped for each case. Only the
// status JSON with a text fingerprint and a success status may count. The remaining tests start a
// second server on a held port and check the texts shown to the user.
int port_of(const testing::FakeApiServer& server) {
  const std::string url = server.url();
  // The last colon is the one before the port; the first belongs to the scheme.
  return std::stoi(url.substr(url.rfind(':') + 1));
}

TEST(DashboardAnswers, OnlyOurStatusCounts) {
  testing::ServerFixture ours;
  EXPECT_TRUE(dashboard_answers(ours.port(), 3s));

  testing::LoopbackSocket silent;
  ASSERT_TRUE(silent.listen_on(0));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dashboard_answers(silent.local_port(), 500ms)) << "a listener that never answers";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

  int closed_port = 0;
  {
    testing::LoopbackSocket closed;
    ASSERT_TRUE(closed.listen_on(0));
    closed_port = closed.local_port();
  }
  EXPECT_FALSE(dashboard_answers(closed_port, 500ms)) << "nothing listens";

  testing::FakeApiServer other;
  struct {
    const char* name;
    testing::FakeReply reply;
  } others[] = {
      {"another program's page", {testing::FakeReply::Kind::answer, 200, "<html>hello</html>", "text/html"}},
      {"JSON without a fingerprint", testing::json_reply("{\"ok\": true}")},
      {"a fingerprint that is no text", testing::json_reply("{\"fingerprint\": 3}")},
      {"an error status", testing::json_reply("{\"fingerprint\": \"0:\"}", 500)},
      // Another user's dashboard refuses us: it is not ours to show.
      {"a refusal, though with our status JSON", testing::json_reply("{\"fingerprint\": \"0:\"}", 403)},
      {"closed without an answer", {testing::FakeReply::Kind::close}},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.name);
    other.set_reply(c.reply);
    EXPECT_FALSE(dashboard_answers(port_of(other), 1s));
  }
  other.set_reply(testing::json_reply("{\"fingerprint\": \"0:\"}"));
  EXPECT_TRUE(dashboard_answers(port_of(other), 1s)) << "the same shape as ours counts";
}

TEST(BindFailure, AHeldPortIsReportedAsInUse) {
  testing::ServerFixture ours;
  // Starts as "other" so that the in_use checked below can only have been set by the failed start.
  BindFailure failure = BindFailure::other;
  auto second = start_server_background(std::make_shared<ServerConfig>(), "127.0.0.1", ours.port(), &failure);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(failure, BindFailure::in_use);
  EXPECT_EQ(bind_failure_text(BindFailure::in_use, 8787), "포트 8787을 다른 프로그램이 이미 사용하고 있습니다.");
  EXPECT_NE(bind_failure_text(BindFailure::access_denied, 8787).find("예약"), std::string::npos);
}

TEST(ServerFailurePage, EscapesTheReason) {
  std::string page = server_failure_page("포트 <b>\"8787\"</b> & 'x'");
  EXPECT_NE(page.find("포트 &lt;b&gt;&quot;8787&quot;&lt;/b&gt; &amp; &#x27;x&#x27;"), std::string::npos) << page;
  EXPECT_NE(page.find("대시보드가 서버를 시작하지 못했습니다"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::server
