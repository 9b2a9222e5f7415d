// The chat routes through the real server: the image list rules, the body
// limits, the reply forms, the backend switch and a new conversation, whole
// turns answered by a fake command-line tool and by a fake hosted API, the
// documents an answer drew on, and stopping a turn that still runs or still
// searches the documents.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "chat/chat_state.hpp"
#include "common/json_text.hpp"
#include "platform/paths.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"
#include "store/search.hpp"
#include "support/fake_api_server.hpp"
#include "support/fake_tool.hpp"
#include "support/http_client.hpp"
#include "support/process_probe.hpp"
#include "support/scoped_env.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using common::Json;
using testing::make_request;
using testing::send_raw;

const std::string TOKEN_HEADER = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;

class ChatRoutesTest : public ::testing::Test {
 protected:
  testing::ServerFixture server;
  const common::ChatSettings& chat() { return server.settings().chat; }

  testing::RawResponse post(const std::string& target, const std::string& body) {
    return send_raw(server.port(), make_request("POST", target, server.port(), {TOKEN_HEADER}, &body));
  }
  // A fake claude, answering every question the same way.
  void install_fake_claude(const std::string& answer) {
    server.mutable_settings().chat.CHAT_CLI_EXECUTABLE =
        platform::path_to_utf8(testing::install_answering_tool(server.dir() / "bin", "claude", answer));
  }
};

TEST_F(ChatRoutesTest, SendWithoutBodyIsRefusedAsAnEmptyMessage) {
  for (const std::string body : {"", "{}", "not json", "{\"message\": \"   \"}"}) {
    SCOPED_TRACE(body);
    auto r = body.empty() ? send_raw(server.port(), "POST /ai-chat/send HTTP/1.0\r\n" + TOKEN_HEADER + "\r\n\r\n")
                          : post("/ai-chat/send", body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"빈 메시지입니다.\"}") << "Korean stays UTF-8 in this reply";
  }
}

TEST_F(ChatRoutesTest, DeeplyNestedPayloadReadsAsTheEmptyObject) {
  // Such a message once overran the request thread's stack while it was
  // written out as text, and took the whole server down.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (const std::string& body : {"{\"message\": " + deep + "}", deep}) {
    auto r = post("/ai-chat/send", body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"빈 메시지입니다.\"}");
  }
  const std::string within_card_limit = std::string(30000, '[') + std::string(30000, ']');
  EXPECT_EQ(post("/delete-card", "{\"filenames\": [" + within_card_limit + "]}").body,
            "{\"ok\": false, \"deleted\": 0}");
  EXPECT_EQ(post("/chat-settings", "{\"backend\": \"cli\"}").body, "{\"ok\": true, \"error\": null}");
}

TEST_F(ChatRoutesTest, SendAcceptsLargeBodiesUpToItsOwnLimit) {
  auto over = send_raw(server.port(),
                       "POST /ai-chat/send HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 20000001\r\n\r\n");
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.body, "{\"ok\": false, \"error\": \"\\uc694\\uccad\\uc774 \\ub108\\ubb34 \\ud07d\\ub2c8\\ub2e4\"}");
  std::string big = "{\"message\": \"\", \"images\": [{\"base64\": \"" + std::string(100000, 'A') + "\"}]}";
  auto r = post("/ai-chat/send", big);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body,
            "{\"ok\": false, \"error\": \"이미지 붙여넣기는 api 백엔드에서만 지원됩니다 (대시보드에서 API 모드로 "
            "전환하세요).\"}");
  EXPECT_EQ(post("/feedback", big).status, 413) << "a card route keeps its smaller limit";
}

TEST_F(ChatRoutesTest, SettingsSwitchTheBackend) {
  EXPECT_EQ(post("/chat-settings", "{\"backend\": \"  API \"}").body, "{\"ok\": true, \"error\": null}");
  EXPECT_EQ(testing::read_text(chat().CHAT_SETTINGS_PATH), "{\"backend\": \"api\"}");
  for (const std::string body : {"{\"backend\": \"gpt\"}", "{}", "garbage"}) {
    EXPECT_EQ(post("/chat-settings", body).body, "{\"ok\": false, \"error\": \"잘못된 백엔드 값입니다\"}") << body;
  }
  EXPECT_EQ(chat::get_chat_backend(chat()), "api");
  EXPECT_TRUE(post("/chat-settings", "[\"api\"]").closed_without_reply);
}

TEST_F(ChatRoutesTest, NewConversationNeverReadsTheBody) {
  chat::save_history(chat(), Json::array({Json{{"role", "user"}, {"content", "질문"}}, Json{{"role", "assistant"}, {"content", "답"}}}));
  auto r = send_raw(server.port(), "POST /chat-new HTTP/1.0\r\n" + TOKEN_HEADER + "\r\nContent-Length: 999999999\r\n\r\n");
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_EQ(testing::read_text(chat().CHAT_HISTORY_PATH), "[]");
  EXPECT_EQ(chat::list_archived_conversations(chat()).size(), 1u);
  EXPECT_EQ(post("/chat-new", "[1, 2]").body, "{\"ok\": true}");
}

TEST_F(ChatRoutesTest, TurnThroughTheCommandLineLandsInTheHistory) {
  install_fake_claude("모레까지 제출하면 됩니다.");
  auto r = post("/ai-chat/send", "{\"message\": \"체험학습 신청서는 언제까지 내나요?\"}");
  EXPECT_EQ(r.body, "{\"ok\": true, \"reply\": \"모레까지 제출하면 됩니다.\", \"backend\": \"cli\", \"sources\": []}");
  Json history = chat::load_history(chat());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["content"], "체험학습 신청서는 언제까지 내나요?");
  EXPECT_EQ(history[1]["content"], "모레까지 제출하면 됩니다.");
}

TEST_F(ChatRoutesTest, TurnThroughTheHostedApiKeepsOnlyUsableImages) {
  testing::FakeApiServer api;
  api.set_reply(testing::json_reply("{\"choices\": [{\"message\": {\"content\": \"사진 속 공문입니다.\"}}]}"));
  auto& settings = server.mutable_settings();
  settings.chat.API_KEY = "secret-key";
  settings.chat.API_BASE_URL = api.url("/api/paas/v4/chat/completions");
  ASSERT_EQ(post("/chat-settings", "{\"backend\": \"api\"}").body, "{\"ok\": true, \"error\": null}");
  auto r = post("/ai-chat/send",
                "{\"message\": \"이 사진은?\", \"images\": [\"text\", {\"mime_type\": \"image/png\"}, {\"base64\": \"\"}, "
                "{\"base64\": \"QUJD\", \"name\": \"a.png\", \"size\": 3}, {\"base64\": \"REVG\", \"mime_type\": \"\"}]}");
  EXPECT_EQ(r.body, "{\"ok\": true, \"reply\": \"사진 속 공문입니다.\", \"backend\": \"api\", \"sources\": []}");
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].target, "/api/paas/v4/chat/completions");
  Json history = chat::load_history(chat());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["images"], Json::array({Json{{"base64", "QUJD"}, {"mime_type", "image/png"}},
                                               Json{{"base64", "REVG"}, {"mime_type", ""}}}));
  EXPECT_EQ(history[1]["content"], "사진 속 공문입니다.");
}

// The sources name the documents of the context in search order, with the key
// of the card that shows each; one beyond the newest 300 rows has none. The
// stored answer carries them, and the panel shows them after a reload.
TEST_F(ChatRoutesTest, AnswersNameTheDocumentsTheyDrewOn) {
  const auto& db = server.settings().DB_PATH;
  store::record_document(db, {"(한빛초등학교-1782 (본문) 교육지원청) 체험학습 안내.hwp", "ok", "오래된 체험학습 공문"});
  for (int i = 0; i < 300; ++i) store::record_document(db, {"filler-" + std::to_string(i) + ".hwp", "ok", "다른 내용"});
  store::record_document(db, {"체험학습 신청서.hwp", "ok", "체험학습 신청서 양식"});
  store::record_document(db, {"체험학습 <결과> 보고.hwp", "ok", "체험학습 결과"});
  store::set_group_link(server.settings(), "체험학습 신청서.hwp", "내 묶음 \"1\"", "첨부");
  install_fake_claude("답변입니다.");

  auto r = post("/ai-chat/send", "{\"message\": \"체험학습\"}");
  Json reply = common::parse_json(r.body).value();
  ASSERT_EQ(reply["ok"], true) << r.body;
  std::vector<std::string> order;
  for (const auto& doc : store::search_documents(db, "체험학습", 5)) order.push_back(doc.filename);
  ASSERT_EQ(order.size(), 3u);
  Json sources = reply["sources"];
  ASSERT_EQ(sources.size(), 3u);
  std::size_t at = 0;
  for (const Json& source : sources) {
    EXPECT_EQ(source["filename"], order[at++]);
    EXPECT_EQ(std::vector<std::string>({"filename", "processed_at", "group_key"}),
              (std::vector<std::string>{source.begin().key(), std::next(source.begin()).key(),
                                        std::next(source.begin(), 2).key()}));
    std::string name = source["filename"];
    if (name == "체험학습 신청서.hwp") EXPECT_EQ(source["group_key"], "내 묶음 \"1\"");
    if (name.starts_with("(한빛")) EXPECT_TRUE(source["group_key"].is_null()) << "beyond the newest 300 rows";
    if (name.starts_with("체험학습 <")) EXPECT_EQ(source["group_key"].get<std::string>().rfind("__single__", 0), 0u);
  }
  EXPECT_EQ(std::next(reply.begin(), 3).key(), "sources");
  Json history = chat::load_history(chat());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1]["sources"], sources);

  std::string page = send_raw(server.port(), make_request("GET", "/", server.port())).body;
  std::size_t row = page.find("<div class=\"chat-sources\"><span class=\"chat-sources-label\">참고한 공문</span>");
  ASSERT_NE(row, std::string::npos);
  std::string markup = page.substr(row, page.find("</div>", row) - row);
  EXPECT_NE(markup.find("<button class=\"chat-source\" data-jump=\"내 묶음 &quot;1&quot;\" title=\"체험학습 신청서.hwp\" "
                        "onclick=\"jumpToCard(this.dataset.jump)\">체험학습 신청서.hwp</button>"),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("<span class=\"chat-source chat-source-off\" title=\"(한빛초등학교-1782 (본문) 교육지원청) 체험학습 "
                        "안내.hwp\">(한빛초등학교-1782 (본문) 교육지원청…</span>"),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("title=\"체험학습 &lt;결과&gt; 보고.hwp\""), std::string::npos) << markup;
}

// Twenty documents of two megabytes each. They are written past the
// full-text index, which would take seconds to lay out and which two-letter
// words never use: each such word then compares 40 MB of text.
void add_large_documents(const std::filesystem::path& db) {
  store::status_fingerprint(db);  // the schema
  SQLite::Database c(platform::path_to_utf8(db), SQLite::OPEN_READWRITE);
  c.exec("DROP TRIGGER documents_fts_ai");
  SQLite::Transaction transaction(c);
  SQLite::Statement insert(c, "INSERT INTO documents (filename, processed_at, status, detail) VALUES (?, ?, 'ok', ?)");
  const std::string detail(2000000, 'x');
  for (int i = 0; i < 20; ++i) {
    insert.bind(1, "큰 문서 " + std::to_string(i) + ".hwp");
    insert.bind(2, "2026-09-01T09:00:00");
    insert.bind(3, detail);
    insert.exec();
    insert.reset();
  }
  transaction.commit();
}

// A stop that comes while the turn still searches the documents ends the
// search: the turn answers at once, and no tool is asked.
TEST_F(ChatRoutesTest, AStopDuringTheDocumentSearchAnswersAtOnce) {
  install_fake_claude("검색이 끝난 뒤의 답");
  add_large_documents(server.settings().DB_PATH);
  std::string message;
  for (int i = 0; i < 64; ++i) message += std::string(" ") + char('a' + i % 26) + char('0' + i / 26);
  auto turn = std::async(std::launch::async, [&] {
    return post("/ai-chat/send", "{\"message\": \"" + message + "\", \"turn_id\": \"s1\"}").body;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  post("/ai-chat/stop", "{\"turn_id\": \"s1\"}");
  // From the stop's answer: its own round trip is slow on a loaded machine.
  auto stopped_at = std::chrono::steady_clock::now();
  EXPECT_EQ(turn.get(), "{\"ok\": false, \"error\": \"요청을 중지했습니다.\"}");
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::seconds(1));
  EXPECT_EQ(chat::load_history(chat()).size(), 0u);
}

// A fake claude that, while the file "hang" lies beside it, starts a child that
// never ends and waits for it, writing both process ids to "pids".
class StopTest : public ChatRoutesTest {
 protected:
  std::filesystem::path bin() { return server.dir() / "bin"; }
  void SetUp() override {
    const std::string dir = platform::path_to_utf8(bin());
#ifdef _WIN32
    server.mutable_settings().chat.CHAT_CLI_EXECUTABLE = platform::path_to_utf8(testing::install_fake_tool(
        bin(), "claude",
        "if-exists " + dir + "\\hang child\nif-exists " + dir + "\\hang sleep 300000\nout 제때 온 답변\n"));
#else
    auto tool = bin() / "claude";
    testing::write_text(tool, "#!/bin/sh\nD='" + dir +
                                  "'\nif [ -f \"$D/hang\" ]; then\n  echo $$ >> \"$D/pids\"\n  sleep 300 &\n"
                                  "  echo $! >> \"$D/pids\"\n  wait\nfi\ncat > /dev/null\nprintf '%s' '제때 온 답변'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
#endif
    testing::write_text(bin() / "hang", "");
    server.mutable_settings().chat.CHAT_TIMEOUT = 60;
    // The database exists before the turns start: two first uses at once
    // would both lay its schema, and under a loaded Wine one waited out the
    // busy time-out.
    store::status_fingerprint(server.settings().DB_PATH);
    // A temporary directory of this test's own, so that what other tests
    // running at the same time leave there for a moment does not count.
    std::filesystem::create_directories(server.dir() / "tmp");
    tmp_ = std::make_unique<testing::ScopedEnv>(TMP_VARIABLE, platform::path_to_utf8(server.dir() / "tmp"));
  }
  void TearDown() override { tmp_.reset(); }
#ifdef _WIN32
  static constexpr const char* TMP_VARIABLE = "TMP";
#else
  static constexpr const char* TMP_VARIABLE = "TMPDIR";
#endif
  std::unique_ptr<testing::ScopedEnv> tmp_;
  std::future<std::string> send_turn(const std::string& id) {
    return std::async(std::launch::async, [this, id] {
      return post("/ai-chat/send", "{\"message\": \"질문 " + id + "\", \"turn_id\": \"" + id + "\"}").body;
    });
  }
  // Waits until `n` tools have written both of their process ids.
  std::vector<int> wait_for_tools(std::size_t n) {
    for (int i = 0; i < 200; ++i) {
      std::istringstream in(testing::read_text(bin() / "pids"));
      std::vector<int> pids;
      for (int pid; in >> pid;) pids.push_back(pid);
      if (pids.size() >= 2 * n) return pids;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the fake tools did not start";
    return {};
  }
  std::string stop(const std::string& id) { return post("/ai-chat/stop", "{\"turn_id\": \"" + id + "\"}").body; }
};

bool gone(int pid) { return testing::process_gone(pid, std::chrono::seconds(2)); }

TEST_F(StopTest, AStoppedTurnEndsItsToolFreesItsSlotAndLeavesNoTrace) {
  const std::string stopped = "{\"ok\": false, \"error\": \"요청을 중지했습니다.\"}";
  auto first = send_turn("t1");
  auto second = send_turn("t2");
  std::vector<int> pids = wait_for_tools(2);

  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(stop("t1"), "{\"ok\": true}");
  EXPECT_EQ(first.get(), stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // Its slot is free: with the second turn still running, a third is served.
  std::filesystem::remove(bin() / "hang");
  EXPECT_EQ(post("/ai-chat/send", "{\"message\": \"다음 질문\"}").body,
            "{\"ok\": true, \"reply\": \"제때 온 답변\", \"backend\": \"cli\", \"sources\": []}");
  EXPECT_EQ(stop("t2"), "{\"ok\": true}");
  EXPECT_EQ(second.get(), stopped);
  for (int pid : pids) EXPECT_TRUE(gone(pid)) << pid;

  for (const std::string id : {"t1", "t2", "unknown", ""}) EXPECT_EQ(stop(id), "{\"ok\": false}") << id;
  Json history = chat::load_history(chat());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["content"], "다음 질문");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    EXPECT_EQ(platform::path_to_utf8(entry.path().filename()).find("papyrn-chat-"), std::string::npos)
        << platform::path_to_utf8(entry.path());
  }
}

// Two sends with one id: a stop could reach only one of them, so the second
// is refused while the first runs, and the id is free again after it.
TEST_F(StopTest, ASecondSendWithTheIdOfARunningTurnIsRefused) {
  auto first = send_turn("d1");
  wait_for_tools(1);
  EXPECT_EQ(send_turn("d1").get(), "{\"ok\": false, \"error\": \"같은 요청이 이미 처리 중입니다.\"}");
  EXPECT_EQ(stop("d1"), "{\"ok\": true}");
  EXPECT_EQ(first.get(), "{\"ok\": false, \"error\": \"요청을 중지했습니다.\"}");
  std::filesystem::remove(bin() / "hang");
  EXPECT_EQ(send_turn("d1").get(),
            "{\"ok\": true, \"reply\": \"제때 온 답변\", \"backend\": \"cli\", \"sources\": []}");
}

TEST_F(StopTest, StopIsRefusedWithoutTheToken) {
  auto turn = send_turn("t1");
  wait_for_tools(1);
  std::string body = "{\"turn_id\": \"t1\"}";
  auto r = send_raw(server.port(), make_request("POST", "/ai-chat/stop", server.port(), {}, &body));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(stop("t1"), "{\"ok\": true}");
  turn.get();
}

}  // namespace
}  // namespace dashboard::server
