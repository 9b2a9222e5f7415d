// Reading the AI's reply leniently but checking every key, merging it with
// the local fields, and cutting long texts.
#include "watcher/analysis.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "chat/reply_limit.hpp"
#include "common/utf8.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "support/fake_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::watcher {
namespace {

using common::Json;

TEST(AnalysisReply, FirstUsableObjectWithCheckedKeys) {
  static const struct {
    const char* reply;
    const char* parsed;  // nullptr: no usable object
  } cases[] = {
      {R"j({"summary": "요약"})j", R"j({"summary": "요약"})j"},
      {"```json\n{\"summary\": \"요약\", \"target\": \"교사\"}\n```", R"j({"summary": "요약", "target": "교사"})j"},
      {R"j(설명 {"a": 1} 그리고 {"summary": " 두번째 ", "document_number": 1782})j",
       R"j({"summary": "두번째", "document_number": "1782"})j"},
      {R"j({"summary": "괄호 } 와 \" 따옴표", "overview": ""})j", R"j({"summary": "괄호 } 와 \" 따옴표"})j"},
      {R"j({"summary": "s", "deadlines": [{"date": "9월 5일"}, {"label": "x"}, "9월", {"label": 3, "date": " 10.1. "}]})j",
       R"j({"summary": "s", "deadlines": [{"date": "9월 5일"}, {"label": "3", "date": "10.1."}]})j"},
      {R"j({"summary": "s", "actions": "한 문장", "cautions": ["주의", null, "", 7]})j",
       R"j({"summary": "s", "cautions": ["주의", "7"]})j"},
      {R"j({"summary": "s", "organization": {"name": "x"}, "unknown": "y"})j", R"j({"summary": "s"})j"},
      {R"j({"summary": ""})j", nullptr},
      {R"j({"summary": ["a"]})j", nullptr},
      {R"j({"overview": "요약 없음"})j", nullptr},
      {"{not json", nullptr},
      {"", nullptr},
      {"[{\"summary\": \"배열 안\"}]", R"j({"summary": "배열 안"})j"},
      // An outer brace that never closes, or whose text does not read, gives
      // way to the object inside it; one that reads answers for it.
      {R"j({ 결과는 다음과 같다 {"summary": "안쪽"} 끝)j", R"j({"summary": "안쪽"})j"},
      {R"j({ 결과: {"summary": "안쪽"}, 끝 })j", R"j({"summary": "안쪽"})j"},
      {R"j({"result": {"summary": "안쪽"}})j", nullptr},
      {R"j({"a": {"b": 1}} {"summary": "둘째", "deadlines": [{"date": "9월"}]})j",
       R"j({"summary": "둘째", "deadlines": [{"date": "9월"}]})j"},
      // Quotation marks in the words around an object open no string.
      {R"j(그는 "따옴표를 닫지 않았다 {"summary": "s"} 그리고 " 하나 더)j", R"j({"summary": "s"})j"},
      {R"j({"summary": "닫히지 않은 문자열 })j", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = parse_analysis_reply(c.reply);
    if (c.parsed == nullptr) {
      EXPECT_FALSE(parsed) << c.reply;
    } else {
      ASSERT_TRUE(parsed) << c.reply;
      EXPECT_EQ(*parsed, Json::parse(c.parsed)) << c.reply;
    }
  }
}

// A flood of braces costs one walk over the reply, and an object below a
// nesting too deep to be JSON is still found.
TEST(AnalysisReply, FloodsOfBracesAreReadInOneWalk) {
  const std::string answer = R"j({"summary": "깊은 곳"})j";
  const std::string deep(150, '{');
  static const struct {
    std::string reply;
    bool found;
  } cases[] = {
      {std::string(2'000'000, '{'), false},
      {std::string(700'000, '{') + answer, true},
      {deep + answer + std::string(150, '}'), true},
      {deep + answer, true},
      {deep + std::string(150, '}') + answer, true},
      {std::string(500'000, '}') + answer, true},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto parsed = parse_analysis_reply(c.reply);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.reply.size();
    ASSERT_EQ(parsed.has_value(), c.found) << c.reply.size();
    if (c.found) {
      EXPECT_EQ((*parsed)["summary"], "깊은 곳");
    }
  }
  std::string pairs;
  for (int i = 0; i < 100'000; ++i) pairs += "{}";
  EXPECT_EQ(parse_analysis_reply(pairs + answer), Json::parse(answer));
  // Past the most any backend gives, the rest is not read.
  EXPECT_FALSE(parse_analysis_reply(std::string(chat::MAX_REPLY_FILE_BYTES, ' ') + answer));
}

TEST(AnalysisInput, LongTextKeepsBeginningAndEnd) {
  EXPECT_EQ(cut_middle("짧은 글", 10), "짧은 글");
  std::string text = std::string(300, 'a') + "가운데" + std::string(300, 'z');
  std::string cut = cut_middle(text, 90);
  // The text has 603 characters. Two thirds of the 90 are kept at the start and one third at the
  // end, and the notice counts the rest in characters, not bytes: 603 - 90 = 513. The notice
  // itself comes on top of the limit.
  EXPECT_TRUE(cut.starts_with(std::string(60, 'a') + "\n\n(… 문서가 길어 가운데 513자를 생략했습니다 …)\n\n"));
  EXPECT_TRUE(cut.ends_with("\n" + std::string(30, 'z')));
  // Cut at characters, never inside one.
  EXPECT_TRUE(common::is_valid_utf8(cut_middle(std::string(100, 'x') + "한글한글한글", 101)));
}

TEST(AnalysisToolReach, IsSaidForCodexAlone) {
  WatcherSettings s;
  s.ai.CHAT_CLI_PROVIDER = "codex";
  EXPECT_NE(analysis_tool_reach(s).find("codex는"), std::string::npos);
  s.ai_backend = "api";
  EXPECT_EQ(analysis_tool_reach(s), "");
  s.ai_backend = "cli";
  s.ai.CHAT_CLI_PROVIDER = "claude";
  EXPECT_EQ(analysis_tool_reach(s), "");
}

// The document is data for the tool, never part of how it is started: it
// arrives in the tool's input and stands nowhere in its arguments or command
// line, for every provider whose analysis runs.
TEST(AnalysisCall, TheDocumentTravelsInTheToolsInputNeverOnItsCommandLine) {
  const std::string distinctive = "고유한문서본문Q7Z3 \"따옴표\" & | 끝";
  static const struct {
    const char* provider;
    int answer_arg;  // codex answers into the file after "-o", its eighth argument
  } cases[] = {{"claude", 0}, {"codex", 8}};
  for (const auto& c : cases) {
    dashboard::testing::TempDir tools;
    dashboard::testing::TempDir tmp;
    dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(tmp.path()));
    WatcherSettings s;
    s.ai.CHAT_CLI_PROVIDER = c.provider;
    s.ai.CHAT_TIMEOUT = 60;
    s.ai.CHAT_CLI_EXECUTABLE = platform::path_to_utf8(dashboard::testing::install_recording_tool(
        tools.path(), "tool", R"j({"summary": "요약"})j", c.answer_arg));
    Analysis analysis = analyse(s, "공문.hwp", "본문 앞 " + distinctive + " 본문 뒤", "title: 안내", {});
    ASSERT_TRUE(analysis.ok) << c.provider << ": " << analysis.failure;
    EXPECT_EQ(analysis.summary, "요약") << c.provider;
    const std::vector<std::string> args = dashboard::testing::recorded_args(tools.path());
    ASSERT_FALSE(args.empty()) << c.provider;
    for (const std::string& arg : args) EXPECT_EQ(arg.find("Q7Z3"), std::string::npos) << c.provider << ": " << arg;
    EXPECT_EQ(dashboard::testing::recorded_command_line(tools.path()).find("Q7Z3"), std::string::npos) << c.provider;
    const std::string input = dashboard::testing::read_text(tools / "stdin");
    EXPECT_NE(input.find(distinctive), std::string::npos) << c.provider;
    EXPECT_NE(input.find(platform::with_native_line_ends("[규칙으로 읽은 항목]\ntitle: 안내")), std::string::npos)
        << c.provider << ": the hints go in too";
  }
}

// agy would get the document on its command line, where every process of the
// machine can read it: no call is made at all.
TEST(AnalysisInput, AgyIsNeverGivenADocument) {
  WatcherSettings s;
  s.ai.CHAT_CLI_PROVIDER = "antigravity";
  s.ai.CHAT_CLI_EXECUTABLE = "papyrn-test-no-such-tool";
  EXPECT_TRUE(puts_document_on_command_line(s));
  Analysis a = analyse(s, "공문.hwp", "본문", "", {});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.failure, ANTIGRAVITY_ANALYSIS_OFF);
  for (const char* provider : {"claude", "codex"}) {
    s.ai.CHAT_CLI_PROVIDER = provider;
    EXPECT_FALSE(puts_document_on_command_line(s)) << provider;
  }
  s.ai.CHAT_CLI_PROVIDER = "antigravity";
  s.ai_backend = "api";
  EXPECT_FALSE(puts_document_on_command_line(s));
}

}  // namespace
}  // namespace dashboard::watcher
