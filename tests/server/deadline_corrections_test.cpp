// POST "/card-deadlines" over loopback: the rules every card write keeps (token,
// Host, body limit, bodies that decode to nothing), what a correction stores
// and what a reset removes, and the checks that refuse a list with a reason.
#include "server/deadline_corrections.hpp"

#include <gtest/gtest.h>

#include "store/annotations.hpp"
#include "support/http_client.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using testing::make_request;
using testing::send_raw;

// Posts corrections to a running server and checks the exact reply text, then reads the stored
// corrections back to see what the requests left behind. Refusals take different forms: an HTTP
// error status for a bad token, host, size or target, a bare ok false when no card key can be
// read, and ok false with a reason when the list itself fails a check. Requests within one test
// share the fixture's store, so their order matters.
const std::string TOKEN_HEADER = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;

// The reply text as the server writes it: non-ASCII characters as \u escapes.
std::string ascii_reply(const std::string& error) {
  // Replies are compared as text, so "ok" has to come before "error" here too.
  common::Json reply = {{"ok", false}, {"error", error}};
  return common::json_text(reply, common::JsonChars::ascii_only);
}

class DeadlineCorrectionsTest : public ::testing::Test {
 protected:
  testing::ServerFixture server;
  const common::Settings& settings() { return server.settings(); }
  // The token goes along unless a test passes its own headers; an empty list sends none.
  testing::RawResponse post(const std::string& body, std::vector<std::string> headers = {TOKEN_HEADER}) {
    return send_raw(server.port(), make_request("POST", "/card-deadlines", server.port(), headers, &body));
  }
};

TEST_F(DeadlineCorrectionsTest, RefusedLikeEveryCardWrite) {
  const std::string body = R"({"doc_key": "k", "deadlines": [{"label": "제출", "date": "9월 5일"}]})";
  EXPECT_EQ(post(body, {}).status, 403);
  EXPECT_EQ(post(body, {"X-Papyrn-Chat-Token: wrong"}).body, "{\"ok\": false, \"error\": \"invalid token\"}");
  // Written out by hand to carry a foreign Host next to a valid token, so the 403 can only come
  // from the host check.
  auto foreign = send_raw(server.port(), "POST /card-deadlines HTTP/1.0\r\nHost: evil.example\r\n" + TOKEN_HEADER +
                                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.body, "{\"ok\": false, \"error\": \"invalid host\"}");
  // Declares 65537 bytes, one more than 64 KiB, and sends none of them: the refusal rests on the
  // declared length alone.
  auto large = send_raw(server.port(), "POST /card-deadlines HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 65537\r\n\r\n");
  EXPECT_EQ(large.status, 413);
  // The target has to match in full; a query string makes it an unknown route.
  EXPECT_EQ(send_raw(server.port(), make_request("POST", "/card-deadlines?x=1", server.port(), {TOKEN_HEADER}, &body))
                .status,
            404);
  // Valid JSON that is not an object ends the connection without a reply, while the bodies below,
  // broken JSON among them, are answered.
  EXPECT_TRUE(post("[1, 2]").closed_without_reply);
  for (const std::string nothing : {"", "{", "\xff", R"({"deadlines": []})", R"({"doc_key": "  ", "reset": true})"}) {
    SCOPED_TRACE(nothing);
    EXPECT_EQ(post(nothing).body, "{\"ok\": false}");
  }
  // The file appears with the first stored correction, so its absence shows that none of these
  // requests wrote anything.
  EXPECT_FALSE(std::filesystem::exists(settings().CARD_DEADLINES_CSV_PATH));
}

TEST_F(DeadlineCorrectionsTest, SavesTheListAndResetRemovesIt) {
  // Key, labels and dates are trimmed. Of the three items, the one with both fields empty is
  // dropped and the one without a label is kept with an empty label, which leaves two.
  EXPECT_EQ(post(R"({"doc_key": " 한빛초등학교-1782 ", "deadlines": [{"label": " 신청서 제출 ", "date": " 2027. 1. 15.(금) 17:00까지 "},
      {"label": "", "date": ""}, {"date": "1월 20일"}]})").body,
            "{\"ok\": true}");
  // U+3000, the ideographic space, counts as blank too, so the only item is dropped. The empty
  // list is still stored: a card corrected to have no deadlines differs from a card without a
  // correction.
  EXPECT_EQ(post(R"({"doc_key": "__single__7", "deadlines": [{"label": " ", "date": "\u3000"}]})").body, "{\"ok\": true}");
  using Corrections = store::OrderedMap<std::vector<store::CardDeadline>>;
  EXPECT_EQ(store::read_card_deadlines(settings()),
            (Corrections{{"한빛초등학교-1782", {{"신청서 제출", "2027. 1. 15.(금) 17:00까지"}, {"", "1월 20일"}}},
                         {"__single__7", {}}}));

  // Reset takes only a true "reset"; anything else is a list to check.
  EXPECT_EQ(post(R"({"doc_key": "__single__7", "reset": "true"})").body, ascii_reply("고칠 기한 목록이 없습니다."));
  // A true reset wins over a list in the same body: the "x" is not stored.
  EXPECT_EQ(post(R"({"doc_key": "한빛초등학교-1782", "reset": true, "deadlines": [{"date": "x"}]})").body, "{\"ok\": true}");
  EXPECT_EQ(post(R"({"doc_key": "한빛초등학교-1782", "reset": true})").body, "{\"ok\": true}") << "nothing left to remove";
  EXPECT_EQ(store::read_card_deadlines(settings()), (Corrections{{"__single__7", {}}}));
}

TEST_F(DeadlineCorrectionsTest, ListsThatCannotBeStoredAreRefusedWithAReason) {
  // Repeats one item n times, so the accepted case of 20 also shows that equal deadlines are not
  // merged or refused.
  auto list_of = [](int n, const std::string& label, const std::string& date) {
    std::string items;
    for (int i = 0; i < n; ++i) {
      common::Json item = {{"label", label}, {"date", date}};
      items += (i ? ", " : "") + common::json_text(item);
    }
    return "{\"doc_key\": \"k\", \"deadlines\": [" + items + "]}";
  };
  // Exactly the longest label or date accepted; the cases that add one Korean character reach 101
  // and are refused.
  std::string hundred(100, 'x');
  struct Case {
    const char* name;
    std::string body;
    std::string reply;
  } cases[] = {
      {"no list", R"({"doc_key": "k"})", ascii_reply("고칠 기한 목록이 없습니다.")},
      {"not a list", R"({"doc_key": "k", "deadlines": {"label": "a", "date": "b"}})", ascii_reply("고칠 기한 목록이 없습니다.")},
      {"an element not an object", R"({"doc_key": "k", "deadlines": ["9월 5일"]})", ascii_reply("기한 목록을 읽을 수 없습니다.")},
      {"a label without a date", list_of(1, "제출", " "),
       ascii_reply("날짜가 비어 있는 기한이 있습니다. 날짜를 적거나 그 줄을 지워 주세요.")},
      {"a label too long", list_of(1, hundred + "가", "9월 5일"), ascii_reply("기한 이름은 100자까지 적을 수 있습니다.")},
      {"a date too long", list_of(1, "제출", hundred + "일"), ascii_reply("날짜는 100자까지 적을 수 있습니다.")},
      {"too many", list_of(21, "제출", "9월 5일"), ascii_reply("기한은 20개까지 적을 수 있습니다.")},
      {"as many as allowed, as long as allowed", list_of(20, hundred, hundred), "{\"ok\": true}"},
  };
  // All cases write to the same card "k", and the only accepted one comes last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = post(c.body);
    // A list that fails a check still answers 200; only the body tells it from a success.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.reply);
  }
  auto stored = store::read_card_deadlines(settings());
  // One card with 20 deadlines is what the last case alone would leave, so no refused list was
  // stored, not even in part.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].second.size(), 20u);
}

}  // namespace
}  // namespace dashboard::server
