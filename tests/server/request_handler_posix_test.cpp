// The peer check over a real loopback server: a program of another user of
// the computer (nobody, through runuser) gets 403 and a Korean text on every
// route, the page token and a right Host notwithstanding, and changes nothing,
// while this user's requests are answered before and after.
#include "server/request_handler.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/http_client.hpp"
#include "support/other_user.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using testing::make_request;

// Sends a table of requests to a loopback server as a second user of the system and compares
// status line, content type and body of each refusal. GET, OPTIONS and HEAD are refused in plain
// text, POST in JSON with the same sentence. Requests sent as this user come before and after the
// table, and the files and the fingerprint read at the end show that the refused requests left no
// trace.
constexpr const char* REFUSAL_TEXT = "이 대시보드는 이 PC의 다른 사용자의 것입니다. 자기 계정에서 대시보드를 여세요.";
constexpr const char* REFUSAL_JSON =
    "{\"ok\": false, \"error\": \"\\uc774 \\ub300\\uc2dc\\ubcf4\\ub4dc\\ub294 \\uc774 PC\\uc758 \\ub2e4\\ub978 "
    "\\uc0ac\\uc6a9\\uc790\\uc758 \\uac83\\uc785\\ub2c8\\ub2e4. \\uc790\\uae30 \\uacc4\\uc815\\uc5d0\\uc11c "
    "\\ub300\\uc2dc\\ubcf4\\ub4dc\\ub97c \\uc5ec\\uc138\\uc694.\"}";

TEST(PeerCheck, AnotherUsersProgramIsRefusedWhileOursIsAnswered) {
  if (auto why = testing::other_user_missing()) GTEST_SKIP() << *why;
  testing::ServerFixture server;
  const int port = server.port();
  // The right token for this server, so the 403 of the rows that carry it cannot come from the
  // token check.
  const std::string token = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;
  const std::string memo = "{\"text\": \"남의 메모\", \"doc_key\": \"k\"}";
  const std::string chat = "{\"message\": \"요약해 줘\"}";
  // A 200 for this user first shows that the server serves, so the refusals below depend on who
  // sends.
  EXPECT_EQ(testing::send_raw(port, make_request("GET", "/api/status", port)).status, 200);

  // Some rows would get another answer from this user: OPTIONS a 204, HEAD a 501, a foreign Host
  // the body "Forbidden". Getting the refusal instead shows that the peer check comes before the
  // method and Host checks. HEAD has the head of the refusal but an empty body.
  const struct {
    const char* name;
    std::string request;
    const char* content_type;
    const char* body;
  } cases[] = {
      {"the page", make_request("GET", "/", port), "text/plain; charset=utf-8", REFUSAL_TEXT},
      {"the status poll", make_request("GET", "/api/status", port), "text/plain; charset=utf-8", REFUSAL_TEXT},
      {"the watch poll", make_request("GET", "/api/watch", port), "text/plain; charset=utf-8", REFUSAL_TEXT},
      {"a document's text, with the token", make_request("GET", "/document-text?id=1", port, {token}),
       "text/plain; charset=utf-8", REFUSAL_TEXT},
      {"a memo, with the token", make_request("POST", "/feedback", port, {token}, &memo),
       "application/json; charset=utf-8", REFUSAL_JSON},
      {"a chat turn, with the token", make_request("POST", "/ai-chat/send", port, {token}, &chat),
       "application/json; charset=utf-8", REFUSAL_JSON},
      {"OPTIONS", make_request("OPTIONS", "/", port), "text/plain; charset=utf-8", REFUSAL_TEXT},
      {"HEAD", make_request("HEAD", "/", port), "text/plain; charset=utf-8", ""},
      {"a foreign Host", "GET / HTTP/1.0\r\nHost: example.com\r\n\r\n", "text/plain; charset=utf-8", REFUSAL_TEXT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RawResponse r = testing::send_raw_as_other_user(port, c.request);
    EXPECT_EQ(r.status_line, "HTTP/1.0 403 Forbidden") << r.raw;
    EXPECT_EQ(r.header("Content-Type"), c.content_type);
    EXPECT_EQ(r.body, c.body);
  }
  // The memo and chat rows had valid bodies and the token, so either file would exist had its
  // route run.
  EXPECT_FALSE(std::filesystem::exists(server.settings().FEEDBACK_CSV_PATH)) << "no memo was written";
  EXPECT_FALSE(std::filesystem::exists(server.settings().chat.CHAT_HISTORY_PATH)) << "no chat turn was taken";
  // The part before the colon counts the documents: still 0.
  EXPECT_EQ(testing::send_raw(port, make_request("GET", "/api/status", port)).body, "{\"fingerprint\": \"0:\"}");
}

}  // namespace
}  // namespace dashboard::server
