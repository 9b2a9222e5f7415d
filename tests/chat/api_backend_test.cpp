// The hosted-API backend against a fake API on 127.0.0.1: the exact bodies,
// URLs and headers of both formats, the answer paths and every failure text.
#include "chat/api_backend.hpp"

#include <gtest/gtest.h>

#include "chat/backends.hpp"
#include "chat/reply_limit.hpp"
#include "common/utf8.hpp"
#include "support/fake_api_server.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat::detail {
namespace {

using common::Json;
using testing::FakeApiServer;
using testing::FakeReply;
using testing::json_reply;

// Sixteen characters long, which the cut test relies on. Tests look for it in the auth header and
// expect *** in its place wherever a server's reply repeats it.
const std::string KEY = "sk-test-KEY-0123";
const std::string PROMPT = "당신은 비서입니다.";
const std::string OPENAI_PATH = "/api/paas/v4/chat/completions";
// Prefix of the failure for a reply that parses to no usable answer. What follows is the reply
// itself, cut to 500 code points.
const std::string SHAPE = "API 응답 형식을 해석하지 못했습니다: ";

Json parse(const std::string& text) { return Json::parse(text); }

// The last entry has no role on purpose: the expected bodies below show it sent as a user turn.
const Json TEXT_HISTORY = parse(R"([{"role": "user", "content": "지난 질문"},
                                    {"role": "assistant", "content": "지난 답"},
                                    {"content": "역할 없음"}])");
const std::string TEXT_MESSAGE = "마감 \"언제\"? </script> 😀";

// The empty mime_type is deliberate: both formats must send this image as image/png.
const Json IMAGE_HISTORY = parse(R"([{"role": "user", "content": "그림 설명", "images": [{"base64": "QUFB", "mime_type": ""}]},
                                     {"role": "assistant", "content": "네"}])");
// Sent together with an empty message, so the expected user turn holds two image parts and no text
// part.
const Json TWO_IMAGES = parse(R"([{"base64": "iVBO", "mime_type": "image/png"},
                                  {"base64": "R0lG", "mime_type": "image/gif"}])");

// Gives each test its own fake server and settings that point at it, set up for the OpenAI format.
// Tests change chat or the reply, run one call, then compare the returned text or the recorded
// request.
class ApiBackendTest : public ::testing::Test {
 protected:
  ApiBackendTest() : chat(common::Settings::in_directory(dir.path()).chat) {
    chat.API_KEY = KEY;
    chat.API_MODEL = "test-model";
    chat.API_BASE_URL = server.url(OPENAI_PATH);
    chat.CHAT_MAX_TOKENS = 256;
    chat.CHAT_TIMEOUT = 5;
    // The blanks and newline around the answer are there to be trimmed, so each test that expects
    // the bare word checks the trimming too.
    server.set_reply(json_reply(R"({"choices": [{"message": {"role": "assistant", "content": "  답입니다 \n"}}]})"));
  }

  // Switches format, address and reply together, since the two formats keep the answer in
  // different places. Call it before setting a reply of the test's own, because it replaces the
  // current one.
  void use_anthropic(const std::string& base_path) {
    chat.API_FORMAT = "anthropic";
    chat.API_BASE_URL = server.url(base_path);
    server.set_reply(json_reply(R"({"content": [{"type": "text", "text": "답"}]})"));
  }

  // The text of the BackendError call_api fails with ("" when it answers).
  std::string failure(const Json& history = Json::array(), const std::string& message = "질문") {
    try {
      dashboard::chat::call_api(chat, history, message, Json::array(), PROMPT);
    } catch (const BackendError& e) {
      // Only BackendError is turned into text. Another exception type passes through and fails the
      // test, so the type thrown is checked as well.
      return e.what();
    }
    // An unexpected answer fails the comparison, because the callers expect a non-empty text.
    return "";
  }

  // Uses EXPECT because ASSERT needs a void function. With no request recorded it returns an empty
  // one, so the test goes on to fail on its comparisons instead of calling back() on an empty
  // vector.
  testing::RecordedRequest only_request() const {
    auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? testing::RecordedRequest{} : requests.back();
  }

  // The order of these members matters: they are built from top to bottom, and the constructor's
  // initializer for chat already reads dir.path().
  testing::TempDir dir;
  FakeApiServer server;
  common::ChatSettings chat;
};

TEST(ApiMessageContent, TextAloneOrTextAndImageParts) {
  // One complete image, one with an empty type and no data, and one with no type. The last two
  // must come out as image/png, and missing data as an empty string, not as a dropped part.
  const Json png = parse(R"([{"base64": "AAA=", "mime_type": "image/jpeg"}, {"mime_type": ""}, {"base64": "BBB"}])");
  struct {
    std::string text;
    Json images;
    std::string openai;
    std::string anthropic;
  } cases[] = {
      {"질문", Json(), R"("\uc9c8\ubb38")", R"("\uc9c8\ubb38")"},
      {"질문", Json::array(), R"("\uc9c8\ubb38")", R"("\uc9c8\ubb38")"},
      {"", Json::array(), R"("")", R"("")"},
      {"a\"<b>", png,
       R"([{"type": "text", "text": "a\"<b>"}, )"
       R"({"type": "image_url", "image_url": {"url": "data:image/jpeg;base64,AAA="}}, )"
       R"({"type": "image_url", "image_url": {"url": "data:image/png;base64,"}}, )"
       R"({"type": "image_url", "image_url": {"url": "data:image/png;base64,BBB"}}])",
       R"([{"type": "text", "text": "a\"<b>"}, )"
       R"({"type": "image", "source": {"type": "base64", "media_type": "image/jpeg", "data": "AAA="}}, )"
       R"({"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": ""}}, )"
       R"({"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": "BBB"}}])"},
      {"", parse(R"([{"base64": "CC", "mime_type": "image/webp"}])"),
       R"([{"type": "image_url", "image_url": {"url": "data:image/webp;base64,CC"}}])",
       R"([{"type": "image", "source": {"type": "base64", "media_type": "image/webp", "data": "CC"}}])"},
  };
  // Comparing serialized text also pins the order of the keys and the spacing, which comparing
  // parsed values could miss. Empty text without images stays a plain "" string, while empty text
  // with an image yields no text part.
  for (const auto& c : cases) {
    EXPECT_EQ(common::json_text(message_content_openai(c.text, c.images)), c.openai) << "text: " << c.text;
    EXPECT_EQ(common::json_text(message_content_anthropic(c.text, c.images)), c.anthropic) << "text: " << c.text;
  }
}

TEST(ApiMessagesUrl, DropsEveryTrailingSlashBeforeTheMessagesPath) {
  struct {
    std::string base;
    std::string url;
  } cases[] = {
      {"https://h.example/api/anthropic", "https://h.example/api/anthropic/v1/messages"},
      {"https://h.example/api/anthropic/", "https://h.example/api/anthropic/v1/messages"},
      {"https://h.example/api/anthropic//", "https://h.example/api/anthropic/v1/messages"},
      {"https://h.example", "https://h.example/v1/messages"},
      {"", "/v1/messages"},
  };
  // An empty base leaves just the path, and two trailing slashes give the same URL as none.
  for (const auto& c : cases) EXPECT_EQ(anthropic_messages_url(c.base), c.url) << "base: " << c.base;
}

// Pins the whole body: the prompt is the first message with the role system, the history follows
// in order, the new message comes after it, and max_tokens is last.
TEST_F(ApiBackendTest, OpenAiTurnWithoutImages) {
  EXPECT_EQ(dashboard::chat::call_api(chat, TEXT_HISTORY, TEXT_MESSAGE, Json::array(), PROMPT), "답입니다");
  auto request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, OPENAI_PATH);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer " + KEY);
  EXPECT_FALSE(request.has_header("x-api-key"));
  EXPECT_EQ(request.body,
            R"({"model": "test-model", "messages": [{"role": "system", "content": "\ub2f9\uc2e0\uc740 \ube44\uc11c\uc785\ub2c8\ub2e4."}, )"
            R"({"role": "user", "content": "\uc9c0\ub09c \uc9c8\ubb38"}, {"role": "assistant", "content": "\uc9c0\ub09c \ub2f5"}, )"
            R"({"role": "user", "content": "\uc5ed\ud560 \uc5c6\uc74c"}, )"
            R"({"role": "user", "content": "\ub9c8\uac10 \"\uc5b8\uc81c\"? </script> \ud83d\ude00"}], "max_tokens": 256})");
}

// The image of the earlier user turn must be in the request again, next to that turn's own text.
// The assistant turn has no images and keeps a plain string as content.
TEST_F(ApiBackendTest, OpenAiTurnWithImagesSendsEarlierImagesAgain) {
  EXPECT_EQ(dashboard::chat::call_api(chat, IMAGE_HISTORY, "", TWO_IMAGES, PROMPT), "답입니다");
  EXPECT_EQ(only_request().body,
            R"({"model": "test-model", "messages": [{"role": "system", "content": "\ub2f9\uc2e0\uc740 \ube44\uc11c\uc785\ub2c8\ub2e4."}, )"
            R"({"role": "user", "content": [{"type": "text", "text": "\uadf8\ub9bc \uc124\uba85"}, )"
            R"({"type": "image_url", "image_url": {"url": "data:image/png;base64,QUFB"}}]}, )"
            R"({"role": "assistant", "content": "\ub124"}, )"
            R"({"role": "user", "content": [{"type": "image_url", "image_url": {"url": "data:image/png;base64,iVBO"}}, )"
            R"({"type": "image_url", "image_url": {"url": "data:image/gif;base64,R0lG"}}]}], "max_tokens": 256})");
}

// Differs from the OpenAI body in that the prompt is a system field beside messages rather than a
// message. The key travels in x-api-key, and no Authorization header may be sent.
TEST_F(ApiBackendTest, AnthropicTurnWithoutImages) {
  use_anthropic("/api/anthropic");
  EXPECT_EQ(dashboard::chat::call_api(chat, TEXT_HISTORY, TEXT_MESSAGE, Json::array(), PROMPT), "답");
  auto request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/anthropic/v1/messages");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("x-api-key"), KEY);
  EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(request.has_header("Authorization"));
  EXPECT_EQ(request.body,
            R"({"model": "test-model", "max_tokens": 256, "system": "\ub2f9\uc2e0\uc740 \ube44\uc11c\uc785\ub2c8\ub2e4.", )"
            R"("messages": [{"role": "user", "content": "\uc9c0\ub09c \uc9c8\ubb38"}, {"role": "assistant", "content": "\uc9c0\ub09c \ub2f5"}, )"
            R"({"role": "user", "content": "\uc5ed\ud560 \uc5c6\uc74c"}, )"
            R"({"role": "user", "content": "\ub9c8\uac10 \"\uc5b8\uc81c\"? </script> \ud83d\ude00"}]})");
}

// The base ends in two slashes, so this checks through a real request what the URL test checks on
// the function alone.
TEST_F(ApiBackendTest, AnthropicTurnWithImagesAndSlashesAfterTheBaseUrl) {
  use_anthropic("/api/anthropic//");
  EXPECT_EQ(dashboard::chat::call_api(chat, IMAGE_HISTORY, "", TWO_IMAGES, PROMPT), "답");
  auto request = only_request();
  EXPECT_EQ(request.target, "/api/anthropic/v1/messages");
  EXPECT_EQ(request.body,
            R"({"model": "test-model", "max_tokens": 256, "system": "\ub2f9\uc2e0\uc740 \ube44\uc11c\uc785\ub2c8\ub2e4.", )"
            R"("messages": [{"role": "user", "content": [{"type": "text", "text": "\uadf8\ub9bc \uc124\uba85"}, )"
            R"({"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": "QUFB"}}]}, )"
            R"({"role": "assistant", "content": "\ub124"}, )"
            R"({"role": "user", "content": [{"type": "image", "source": {"type": "base64", "media_type": "image/png", "data": "iVBO"}}, )"
            R"({"type": "image", "source": {"type": "base64", "media_type": "image/gif", "data": "R0lG"}}]}]})");
}

// Each of the two user turns carries three images of 6,000,000 characters, so the body is over 36
// million bytes. A size limit or a partial write on the sending side would show here.
TEST_F(ApiBackendTest, SendsImagesOfTensOfMegabytesWhole) {
  Json images = Json::array();
  for (char c : {'A', 'B', 'C'}) {
    Json image = Json::object();
    image["base64"] = std::string(6000000, c);
    image["mime_type"] = "image/jpeg";
    images.push_back(image);
  }
  Json history = Json::array();
  Json earlier = Json::object();
  earlier["role"] = "user";
  earlier["content"] = "앞";
  earlier["images"] = images;
  history.push_back(earlier);
  history.push_back(parse(R"({"role": "assistant", "content": "네"})"));
  EXPECT_EQ(dashboard::chat::call_api(chat, history, "뒤", images, PROMPT), "답입니다");
  // Parsed rather than compared as text: a cut body would not parse, and a mismatch would
  // otherwise print megabytes.
  std::optional<Json> sent = common::parse_json(only_request().body);
  ASSERT_TRUE(sent.has_value());
  const Json& messages = (*sent)["messages"];
  // Prompt, earlier user turn, assistant turn and new message. The images are in the messages at 1
  // and 3.
  ASSERT_EQ(messages.size(), 4u);
  for (std::size_t at : {1u, 3u}) {
    // One text part and three images. The last image is the one checked, since a loss at the end
    // would hit it first. The size is asserted first because the next line indexes into the array.
    ASSERT_EQ(messages[at]["content"].size(), 4u);
    EXPECT_EQ(messages[at]["content"][3]["image_url"]["url"], "data:image/jpeg;base64," + std::string(6000000, 'C'));
  }
}

TEST_F(ApiBackendTest, SendsOnlyTheRecentTurns) {
  // One turn is a question with its answer, so two of the four entries stay: "3" and "4" are sent,
  // "1" and "2" are not. The new message does not count towards the limit.
  chat.MAX_HISTORY_TURNS = 1;
  Json history = parse(R"([{"role": "user", "content": "1"}, {"role": "assistant", "content": "2"},
                           {"role": "user", "content": "3"}, {"role": "assistant", "content": "4"}])");
  dashboard::chat::call_api(chat, history, "5", Json::array(), "p");
  EXPECT_EQ(only_request().body,
            R"({"model": "test-model", "messages": [{"role": "system", "content": "p"}, {"role": "user", "content": "3"}, )"
            R"({"role": "assistant", "content": "4"}, {"role": "user", "content": "5"}], "max_tokens": 256})");
}

TEST_F(ApiBackendTest, EntriesThatAreNotTurnsAreLeftOut) {
  // The string and the number are not objects and are dropped. The other two are kept: a null role
  // becomes user, and null or missing content becomes an empty string.
  Json history = parse(R"(["stray", 7, {"role": null, "content": null}, {"role": "assistant"}])");
  dashboard::chat::call_api(chat, history, "q", Json::array(), "p");
  EXPECT_EQ(only_request().body,
            R"({"model": "test-model", "messages": [{"role": "system", "content": "p"}, {"role": "user", "content": ""}, )"
            R"({"role": "assistant", "content": ""}, {"role": "user", "content": "q"}], "max_tokens": 256})");
}

TEST_F(ApiBackendTest, AnyFormatButAnthropicIsCalledAsOpenAi) {
  // A format name the backend does not know must not fail: it takes the OpenAI path, with the
  // address used exactly as configured.
  chat.API_FORMAT = "azure";
  EXPECT_EQ(dashboard::chat::call_api(chat, Json::array(), "q", Json::array(), "p"), "답입니다");
  EXPECT_EQ(only_request().target, OPENAI_PATH);
}

TEST_F(ApiBackendTest, MissingKeyFailsWithoutConnecting) {
  chat.API_KEY.clear();
  for (const char* format : {"openai", "anthropic"}) {
    chat.API_FORMAT = format;
    EXPECT_EQ(failure(), "PAPYRN_API_KEY 환경변수가 설정되지 않았습니다.") << format;
  }
  // The count covers both formats, so the key is checked before a connection is opened, not after
  // the server refuses.
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST_F(ApiBackendTest, OpenAiAnswerPath) {
  // Properly nested JSON, 100,000 levels deep. A parser that recurses for each level could exhaust
  // the stack, so the call must end in the ordinary shape failure, showing the first 500 brackets.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct {
    std::string body;
    std::string answer;  // empty: the unexpected-shape failure showing the body
  } cases[] = {
      {R"({"choices": [{"message": {"content": "첫째"}}, {"message": {"content": "둘째"}}]})", "첫째"},
      {R"({"choices": [{"message": {"content": "\n\t 줄 \u3000"}}]})", "줄"},
      {R"({"choices": []})", ""},
      {R"({"choices": [{"message": {"content": null}}]})", ""},
      {R"({"choices": [{"message": {"content": 42}}]})", ""},
      {R"({"choices": [{"message": {"content": [{"type": "text", "text": "x"}]}}]})", ""},
      {R"({"choices": [{"message": {}}]})", ""},
      {R"({"choices": [{}]})", ""},
      {R"({"choices": ["text"]})", ""},
      {R"({"choices": {"0": {"message": {"content": "x"}}}})", ""},
      {R"({"error": "quota"})", ""},
      {R"(["choices"])", ""},
      {R"("just text")", ""},
      {"null", ""},
      {"not json </script>", ""},
      {"", ""},
      {"\xEF\xBB\xBF{\"choices\": []}", ""},
      {deep, ""},
  };
  for (const auto& c : cases) {
    server.set_reply(json_reply(c.body));
    if (c.answer.empty()) {
      // The cut counts code points, not bytes, so a multi-byte character is not split. For an
      // empty body the text is the prefix alone.
      EXPECT_EQ(failure(), SHAPE + common::take_code_points(c.body, 500)) << "body: " << c.body.substr(0, 80);
    } else {
      EXPECT_EQ(dashboard::chat::call_api(chat, Json::array(), "q", Json::array(), "p"), c.answer) << "body: " << c.body;
    }
  }
}

// Text parts are joined with nothing between them and the result is trimmed at its ends: "하나 " and
// "둘" give "하나 둘", which keeps the inner space. Parts of another type, or without text, are
// skipped, and if nothing is left the call fails.
TEST_F(ApiBackendTest, AnthropicAnswerPath) {
  use_anthropic("/api/anthropic");
  struct {
    std::string body;
    std::string answer;  // empty: the unexpected-shape failure showing the body
  } cases[] = {
      {R"({"content": [{"type": "thinking", "thinking": "음"}, {"type": "text", "text": "하나 "}, {"type": "text", "text": "둘"}]})",
       "하나 둘"},
      {R"({"content": [{"type": "text"}, "stray", {"type": "text", "text": " 셋 "}]})", "셋"},
      {R"({"content": [{"type": "thinking", "thinking": "음"}]})", ""},
      {R"({"content": [{"type": "text", "text": ""}]})", ""},
      {R"({"content": [{"type": "text", "text": 5}]})", ""},
      {R"({"content": []})", ""},
      {R"({"content": "text"})", ""},
      {R"({"type": "error"})", ""},
      {R"([{"type": "text", "text": "x"}])", ""},
      {"<html>502</html>", ""},
  };
  for (const auto& c : cases) {
    server.set_reply(json_reply(c.body));
    if (c.answer.empty()) {
      // These bodies are all shorter than 500 characters, so they are expected back whole.
      EXPECT_EQ(failure(), SHAPE + c.body) << "body: " << c.body;
    } else {
      EXPECT_EQ(dashboard::chat::call_api(chat, Json::array(), "q", Json::array(), "p"), c.answer) << "body: " << c.body;
    }
  }
}

// An answer beyond the longest one kept is cut, also when the reply writes
// it in escapes; a reply that does not end is read only up to the transfer
// limit and reported like any reply that does not parse.
TEST_F(ApiBackendTest, LongAnswersAreCutAndEndlessRepliesNotReadToTheirEnd) {
  // The same answer written two ways: as UTF-8 it takes three bytes a character, as a JSON escape
  // six.
  std::string answer, escaped;
  for (std::size_t i = 0; i < MAX_REPLY_CHARS + 50000; ++i) {
    answer += "가";
    escaped += "\\uac00";
  }
  // The note comes after the cut, so the returned text is longer than MAX_REPLY_CHARS by a blank
  // line and the note.
  const std::string cut = common::take_code_points(answer, MAX_REPLY_CHARS) + "\n\n" + std::string(REPLY_CUT_NOTE);
  // Both must be cut at the same character although the escaped reply is twice as large, so the
  // limit applies to the decoded answer and not to the size of the transfer.
  for (const std::string& content : {answer, escaped}) {
    server.set_reply(json_reply(R"({"choices": [{"message": {"content": ")" + content + R"("}}]})"));
    EXPECT_EQ(dashboard::chat::call_api(chat, Json::array(), "q", Json::array(), "p"), cut);
  }
  // The failure text shows the start of the repeated body. At 13 characters a piece, 39 pieces
  // make 507, which are then cut to 500.
  FakeReply endless;
  endless.kind = FakeReply::Kind::endless;
  endless.body = "{\"choices\": [";
  server.set_reply(endless);
  std::string shown;
  while (shown.size() < 500) shown += endless.body;
  EXPECT_EQ(failure(), SHAPE + shown.substr(0, 500));
}

TEST_F(ApiBackendTest, ShapeFailureShowsTheDecodedReplyCut) {
  // Bytes that are not UTF-8 become U+FFFD: \xFF and \xFE one each, while after a lone \xC3 the
  // following "(" is kept. A key echoed by the server is shown as ***.
  struct {
    std::string body;
    std::string shown;
  } cases[] = {
      {"{\"choices\": \"\xFF\xFE\"}", "{\"choices\": \"\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"\xC3\x28 bad", "\xEF\xBF\xBD( bad"},
      {std::string(2000, 'z'), std::string(500, 'z')},
      {R"({"echo": ")" + KEY + R"("})", R"({"echo": "***"})"},
  };
  for (const auto& c : cases) {
    server.set_reply(json_reply(c.body));
    EXPECT_EQ(failure(), SHAPE + c.shown) << "body: " << c.body.substr(0, 80);
  }
}

TEST_F(ApiBackendTest, HttpErrorShowsStatusAndTheStartOfTheBody) {
  // 600 characters but 1,800 bytes, so a cut by bytes would give a different text from the
  // expected 500 characters.
  std::string korean;
  for (int i = 0; i < 600; ++i) korean += "가";
  // The key starts at character 495 and crosses the cut at 500. Masking has to come first: 495 + 3
  // for *** + 2 of "tail" make 500. Cutting first would leave five characters of the key that no
  // longer match it.
  std::string key_at_cut = std::string(495, 'k') + KEY + "tail";
  struct {
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {401, R"({"error": {"message": "invalid key"}})", R"(API 오류 401: {"error": {"message": "invalid key"}})"},
      {429, "", "API 오류 429: "},
      {500, std::string(2000, 'e'), "API 오류 500: " + std::string(500, 'e')},
      {503, korean, "API 오류 503: " + common::take_code_points(korean, 500)},
      {400, "bad \xFF byte", "API 오류 400: bad \xEF\xBF\xBD byte"},
      {401, "Incorrect API key provided: " + KEY + ".", "API 오류 401: Incorrect API key provided: ***."},
      {401, key_at_cut, "API 오류 401: " + std::string(495, 'k') + "***ta"},
      {302, "moved", "API 오류 302: moved"},
  };
  // An empty body leaves the status and a trailing space, and a 302 is reported like any other
  // error status.
  for (const auto& c : cases) {
    server.set_reply(json_reply(c.body, c.status));
    EXPECT_EQ(failure(), c.text) << "status " << c.status << " body: " << c.body.substr(0, 60);
  }
}

// The error body does not end, so the call has to stop reading by itself and still report the
// status, not a timeout.
TEST_F(ApiBackendTest, HttpErrorWithAnEndlessBody) {
  FakeReply endless;
  endless.kind = FakeReply::Kind::endless;
  endless.status = 500;
  endless.body = "busy ";
  server.set_reply(endless);
  std::string body;
  while (body.size() < 500) body += "busy ";
  EXPECT_EQ(failure(), "API 오류 500: " + body.substr(0, 500));
}

TEST_F(ApiBackendTest, FailuresOfTheConnection) {
  FakeReply hold;
  hold.kind = FakeReply::Kind::hold;
  server.set_reply(hold);
  // Short so the test is quick, and a fraction so that the message is shown to print 0.3 and not a
  // rounded number.
  chat.CHAT_TIMEOUT = 0.3;
  EXPECT_EQ(failure(), "API 응답 대기 시간 초과: 0.3초 동안 응답이 없었습니다");
  // The key is part of this address on purpose: the expected text names the problem without
  // repeating the URL.
  chat.API_BASE_URL = "ftp://127.0.0.1/" + KEY;
  EXPECT_EQ(failure(), "API 연결 실패: API 주소가 사용할 수 있는 HTTP 또는 HTTPS URL이 아닙니다");
}

TEST_F(ApiBackendTest, HttpsThroughTheGivenCertificate) {
  if (!FakeApiServer::tls_available()) {
    GTEST_SKIP() << "needs real Windows: this build has no HTTPS test server (its certificate is made with "
                    "OpenSSL), and Wine cannot show Schannel checking against the system certificate store";
  }
  // A second server with TLS. The fixture's plain one is not contacted in this test.
  FakeApiServer secure(FakeApiServer::Tls::on);
  secure.set_reply(json_reply(R"({"content": [{"type": "text", "text": "보안 답"}]})"));
  chat.API_FORMAT = "anthropic";
  chat.API_BASE_URL = secure.url("/api/anthropic/");
  // This call takes a sixth argument, the certificate file to accept, which the public call
  // further down does without.
  EXPECT_EQ(call_api(chat, TEXT_HISTORY, "q", Json::array(), "p", secure.ca_file()), "보안 답");
  auto requests = secure.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/anthropic/v1/messages");
  EXPECT_EQ(requests[0].header("x-api-key"), KEY);

  // The public entry checks against the system store, which does not know it.
  std::string text;
  // If the call succeeds, text stays empty and the prefix check below fails, so a missing
  // exception does not go unnoticed.
  try {
    dashboard::chat::call_api(chat, TEXT_HISTORY, "q", Json::array(), "p");
  } catch (const BackendError& e) {
    text = e.what();
  }
  // rfind from position 0 is a starts-with test. Only the prefix is compared, since the rest of
  // the text is not fixed here.
  EXPECT_EQ(text.rfind("API 연결 실패: ", 0), 0u) << text;
  EXPECT_EQ(text.find(KEY), std::string::npos);
  // Still the one request from the first call: the second ended before the server received a
  // request, so the key and the history were not sent.
  EXPECT_EQ(secure.requests().size(), 1u);
}

}  // namespace
}  // namespace dashboard::chat::detail
