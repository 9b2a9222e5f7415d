// The chat routes through the real server: the image list rules, the body
// limits, the reply forms, the backend switch and a new conversation, and whole
// turns answered by a fake command-line tool and by a fake hosted API.
#include <gtest/gtest.h>

#include "chat/chat_state.hpp"
#include "common/json_text.hpp"
#include "platform/paths.hpp"
#include "support/fake_api_server.hpp"
#include "support/fake_tool.hpp"
#include "support/http_client.hpp"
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
  EXPECT_EQ(r.body, "{\"ok\": true, \"reply\": \"모레까지 제출하면 됩니다.\", \"backend\": \"cli\"}");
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
  EXPECT_EQ(r.body, "{\"ok\": true, \"reply\": \"사진 속 공문입니다.\", \"backend\": \"api\"}");
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].target, "/api/paas/v4/chat/completions");
  Json history = chat::load_history(chat());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["images"], Json::array({Json{{"base64", "QUJD"}, {"mime_type", "image/png"}},
                                               Json{{"base64", "REVG"}, {"mime_type", ""}}}));
  EXPECT_EQ(history[1]["content"], "사진 속 공문입니다.");
}

}  // namespace
}  // namespace dashboard::server
