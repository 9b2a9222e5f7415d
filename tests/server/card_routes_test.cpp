// The card write routes over loopback with exact requests: the token, the
// routing on the whole target, the body limit, the payload decoding, each
// route's condition and reply, and that a refused request changes nothing.
#include <gtest/gtest.h>

#include "store/annotations.hpp"
#include "store/document_store.hpp"
#include "support/http_client.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using testing::make_request;
using testing::send_raw;

// Holds no line end, so the requests written out by hand below add their own after it.
const std::string TOKEN_HEADER = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;

// The server and its directory are new for each test, so no annotation file exists until a request
// or the test itself writes one.
class CardRoutesTest : public ::testing::Test {
 protected:
  testing::ServerFixture server;
  const common::Settings& settings() { return server.settings(); }

  // The default headers carry the token. Passing an empty list sends the same request without it.
  testing::RawResponse post(const std::string& target, const std::string& body,
                            std::vector<std::string> headers = {TOKEN_HEADER}) {
    return send_raw(server.port(), make_request("POST", target, server.port(), headers, &body));
  }
  // Checks that the files do not exist, not that they are empty, so a refused request that merely
  // created one is noticed as well.
  bool no_annotation_files() {
    return !std::filesystem::exists(settings().FEEDBACK_CSV_PATH) && !std::filesystem::exists(settings().CARD_STATUS_CSV_PATH) &&
           !std::filesystem::exists(settings().CARD_ASSIGNMENT_CSV_PATH) && !std::filesystem::exists(settings().GROUP_LINKS_CSV_PATH);
  }
};

TEST_F(CardRoutesTest, RefusalsChangeNothing) {
  // A payload the route would accept, so each refusal below that sends it is due to the token or
  // the target and not to the body.
  const std::string memo = "{\"text\": \"메모\", \"doc_key\": \"k\"}";
  // The table shows the order of the checks: without a token an unknown path answers 403, not 404,
  // so paths cannot be told apart. The two requests over the limit send headers only, so the 413
  // has to come from the declared length without waiting for a body. 65537 is one byte above the
  // limit.
  struct Case {
    std::string name;
    std::string request;
    int status;
    std::string body;
  } cases[] = {
      {"no token", make_request("POST", "/feedback", server.port(), {}, &memo), 403,
       "{\"ok\": false, \"error\": \"invalid token\"}"},
      {"empty token", make_request("POST", "/feedback", server.port(), {"X-Papyrn-Chat-Token: "}, &memo), 403,
       "{\"ok\": false, \"error\": \"invalid token\"}"},
      {"token of another run", make_request("POST", "/feedback", server.port(), {"X-Papyrn-Chat-Token: AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, &memo),
       403, "{\"ok\": false, \"error\": \"invalid token\"}"},
      {"no token, unknown path", make_request("POST", "/other", server.port(), {}, &memo), 403,
       "{\"ok\": false, \"error\": \"invalid token\"}"},
      {"query", make_request("POST", "/feedback?x=1", server.port(), {TOKEN_HEADER}, &memo), 404, "Not Found"},
      {"letter case", make_request("POST", "/Feedback", server.port(), {TOKEN_HEADER}, &memo), 404, "Not Found"},
      {"other path", make_request("POST", "/other", server.port(), {TOKEN_HEADER}, &memo), 404, "Not Found"},
      {"chat path with a query", make_request("POST", "/chat-new?x", server.port(), {TOKEN_HEADER}, &memo), 404,
       "Not Found"},
      {"declared one above the limit",
       "POST /feedback HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 65537\r\n\r\n", 413,
       "{\"ok\": false, \"error\": \"\\uc694\\uccad\\uc774 \\ub108\\ubb34 \\ud07d\\ub2c8\\ub2e4\"}"},
      {"huge declared length", "POST /card-status HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 99999999999999\r\n\r\n",
       413, "{\"ok\": false, \"error\": \"\\uc694\\uccad\\uc774 \\ub108\\ubb34 \\ud07d\\ub2c8\\ub2e4\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = send_raw(server.port(), c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
  }
  // One check after the loop is enough, because no case may leave a file behind.
  EXPECT_TRUE(no_annotation_files());
}

TEST_F(CardRoutesTest, BodiesThatDecodeToNothingUsefulAnswerOkFalse) {
  auto with_body = [&](const std::string& body) {
    return make_request("POST", "/feedback", server.port(), {TOKEN_HEADER}, &body);
  };
  // A body that cannot be decoded is treated like one without text: status 200 with ok false, not
  // an HTTP error. The byte-order mark case holds an otherwise valid memo, so its refusal shows
  // that the mark itself makes the body unreadable. In the blank case the ideographic space U+3000
  // counts as white space.
  struct Case {
    std::string name;
    std::string request;
  } cases[] = {
      {"no body", "POST /feedback HTTP/1.0\r\n" + TOKEN_HEADER + "\r\n\r\n"},
      {"length 0", "POST /feedback HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 0\r\n\r\n"},
      {"not UTF-8", with_body("{\"text\": \"\xff\xfe\"}")},
      {"lone brace", with_body("{")},
      {"byte-order mark", with_body("\xEF\xBB\xBF{\"text\": \"x\"}")},
      {"blank text", with_body("{\"text\": \" \\u3000 \"}")},
      {"text of another type", with_body("{\"text\": null}")},
      {"truncated", with_body("{\"text\": \"abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = send_raw(server.port(), c.request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\": false}");
  }
  EXPECT_TRUE(no_annotation_files());
}

TEST_F(CardRoutesTest, JsonThatIsNotAnObjectIsDropped) {
  for (const std::string body : {"[1, 2]", "\"text\"", "3", "null", "true"}) {
    SCOPED_TRACE(body);
    // Valid JSON of another type is handled differently from broken JSON: the connection closes
    // with no reply at all.
    EXPECT_TRUE(post("/feedback", body).closed_without_reply);
  }
  EXPECT_TRUE(no_annotation_files());
  // An empty object is still an object, so it gets a normal answer.
  EXPECT_EQ(post("/feedback", "{}").status, 200) << "the server goes on";
}

TEST_F(CardRoutesTest, BodyOfExactlyTheLimitIsRead) {
  std::string prefix = "{\"text\": \"", suffix = "\"}";
  // The prefix takes 10 bytes and the suffix 2, which leaves 65524 letters to reach 65536.
  // Together with the 65537 refused above, this fixes the limit to the byte.
  std::string body = prefix + std::string(65536 - prefix.size() - suffix.size(), 'a') + suffix;
  ASSERT_EQ(body.size(), 65536u);
  auto r = post("/feedback", body);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  ASSERT_EQ(store::read_feedback(settings()).size(), 1u);
}

TEST_F(CardRoutesTest, ClientThatSendsLessThanDeclaredGetsWhatArrivedRead) {
  // Only 13 of the 100 declared bytes are sent, but they form complete JSON, so the memo is
  // accepted. Had the text been cut inside the string, the reply would be ok false, as in the
  // truncated case above.
  auto r = send_raw(server.port(),
                    "POST /feedback HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 100\r\n\r\n{\"text\": \"x\"}", true);
  EXPECT_EQ(r.body, "{\"ok\": true}");
}

TEST_F(CardRoutesTest, FeedbackStoresTheTrimmedMemo) {
  EXPECT_EQ(post("/feedback", "{\"text\": \"  제출 완료\\n확인 필요 \\u3000\"}").body, "{\"ok\": true}");
  EXPECT_EQ(post("/feedback", "{\"text\": \"두번째\", \"doc_key\": \" 한빛초등학교-1782 \"}").body, "{\"ok\": true}");
  auto memos = store::read_feedback(settings());
  ASSERT_EQ(memos.size(), 2u);
  // A column that is absent gives "(missing)", so it cannot be mistaken for one that is stored
  // empty, which is what the check of the first memo's key expects.
  auto field = [](const store::MemoRow& row, const std::string& key) {
    for (const auto& [k, v] : row) if (k == key) return v;
    return std::string("(missing)");
  };
  // Trimming works on the ends only: the line break inside the memo stays, while the trailing
  // ideographic space goes.
  EXPECT_EQ(field(memos[0], "text"), "제출 완료\n확인 필요");
  EXPECT_EQ(field(memos[0], "doc_key"), "");
  EXPECT_EQ(field(memos[1], "doc_key"), "한빛초등학교-1782");
}

TEST_F(CardRoutesTest, StatusAndAssignmentAreSetAndRemoved) {
  EXPECT_EQ(post("/card-status", "{\"doc_key\": \"k\", \"status\": \"done\"}").body, "{\"ok\": true}");
  EXPECT_EQ(post("/card-assignment", "{\"doc_key\": \"k\", \"assignment\": \"mine\"}").body, "{\"ok\": true}");
  EXPECT_EQ(store::read_card_status(settings()), (store::OrderedMap<std::string>{{"k", "done"}}));
  EXPECT_EQ(store::read_card_assignment(settings()), (store::OrderedMap<std::string>{{"k", "mine"}}));
  // An empty status is the request to remove the entry, so it succeeds, whereas a blank or absent
  // key below is refused.
  EXPECT_EQ(post("/card-status", "{\"doc_key\": \"k\", \"status\": \"\"}").body, "{\"ok\": true}");
  EXPECT_TRUE(store::read_card_status(settings()).empty());
  EXPECT_EQ(post("/card-status", "{\"doc_key\": \" \", \"status\": \"done\"}").body, "{\"ok\": false}");
  EXPECT_EQ(post("/card-assignment", "{\"assignment\": \"fyi\"}").body, "{\"ok\": false}");
  EXPECT_TRUE(store::read_card_status(settings()).empty());
  // The entry set at the start is still the only one: removing the status did not touch the
  // assignment, and the refused request added nothing.
  EXPECT_EQ(store::read_card_assignment(settings()).size(), 1u);
}

TEST_F(CardRoutesTest, DeleteCardRemovesRowsAndCountsThem) {
  EXPECT_EQ(post("/delete-card", "{\"filenames\": []}").body, "{\"ok\": false, \"deleted\": 0}");
  EXPECT_EQ(post("/delete-card", "{\"filenames\": null}").body, "{\"ok\": false, \"deleted\": 0}");
  EXPECT_EQ(post("/delete-card", "{}").body, "{\"ok\": false, \"deleted\": 0}");
  // Has to come before the first record_document call, which creates the database.
  EXPECT_FALSE(std::filesystem::exists(settings().DB_PATH)) << "no database is opened for an empty list";
  // The same name is recorded twice because deletion works by name and counts rows: one name in
  // the request gives deleted 2.
  store::record_document(settings().DB_PATH, {"a.hwp", "ok"});
  store::record_document(settings().DB_PATH, {"a.hwp", "ok"});
  store::record_document(settings().DB_PATH, {"b.hwp", "ok"});
  // Names are compared exactly, so the leading space keeps " b.hwp" from matching b.hwp. A request
  // that deletes nothing answers ok false.
  EXPECT_EQ(post("/delete-card", "{\"filenames\": [\"x.hwp\", \" b.hwp\"]}").body, "{\"ok\": false, \"deleted\": 0}");
  EXPECT_EQ(post("/delete-card", "{\"filenames\": [\"a.hwp\"]}").body, "{\"ok\": true, \"deleted\": 2}");
  EXPECT_EQ(store::list_documents(settings().DB_PATH).size(), 1u);
}

TEST_F(CardRoutesTest, LinkCardDefaultsThePartAndKeepsLinksOnARefusal) {
  EXPECT_EQ(post("/link-card", "{\"filename\": \"f.hwp\", \"group_key\": \"한빛초등학교-1782\"}").body, "{\"ok\": true}");
  auto links = store::read_group_links(settings());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].first, "f.hwp");
  EXPECT_EQ(links[0].second.group_key, "한빛초등학교-1782");
  EXPECT_EQ(links[0].second.part, "첨부");
  // An empty group key does not remove a link, unlike an empty status for a card. It is refused
  // and the stored link stays.
  EXPECT_EQ(post("/link-card", "{\"filename\": \"f.hwp\", \"group_key\": \"\", \"part\": \"본문\"}").body, "{\"ok\": false}");
  EXPECT_EQ(store::read_group_links(settings()).size(), 1u);
  // Sending a filename that is already linked changes its part, and this time the given value is
  // used in place of the default.
  EXPECT_EQ(post("/link-card", "{\"filename\": \"f.hwp\", \"group_key\": \"k\", \"part\": \"본문\"}").body, "{\"ok\": true}");
  EXPECT_EQ(store::read_group_links(settings())[0].second.part, "본문");
}

// Removing a link takes out that file's entry only, and is refused like every
// other write without the token or over the size limit.
TEST_F(CardRoutesTest, UnlinkCardRemovesOnlyThatFilesLink) {
  // The spaces around the name are deliberate: the successful removal further down shows that this
  // route trims it, while /delete-card does not.
  const std::string unlink_f = "{\"filename\": \" f.hwp \"}";
  EXPECT_EQ(post("/unlink-card", unlink_f).body, "{\"ok\": false}") << "no link to remove";
  EXPECT_FALSE(std::filesystem::exists(settings().GROUP_LINKS_CSV_PATH));
  // Both files share one group key, so a removal that went by the key instead of the filename
  // would take out both links.
  store::set_group_link(settings(), "f.hwp", "k1", "첨부");
  store::set_group_link(settings(), "g.hwp", "k1", "본문");

  EXPECT_EQ(post("/unlink-card", unlink_f, {}).status, 403);
  EXPECT_EQ(send_raw(server.port(), "POST /unlink-card HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 65537\r\n\r\n")
                .status,
            413);
  EXPECT_EQ(post("/unlink-card", "{\"filename\": \"  \"}").body, "{\"ok\": false}");
  // Both links are still there after the missing token, the oversized request and the blank name.
  EXPECT_EQ(store::read_group_links(settings()).size(), 2u);

  EXPECT_EQ(post("/unlink-card", unlink_f).body, "{\"ok\": true}");
  auto links = store::read_group_links(settings());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].first, "g.hwp");
  EXPECT_EQ(post("/unlink-card", unlink_f).body, "{\"ok\": false}") << "already removed";
}

}  // namespace
}  // namespace dashboard::server
