// Reading the AI's reply leniently but checking every key, merging it with
// the local fields, and cutting long texts.
#include "watcher/analysis.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"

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

TEST(AnalysisMerge, LocalKeepsNumberAndDatesAiFillsAndGivesTheRest) {
  Json local = Json::parse(R"j({"document_number": "교육과-1", "receipt_date": "2026. 9. 5.", "organization": "교육청",
                               "deadlines": [{"label": "제출", "date": "9. 20."}]})j");
  Json ai = Json::parse(R"j({"document_number": "AI-2", "receipt_date": "9월 5일", "organization": "서울특별시교육청",
                            "deadlines": [{"date": "9월 21일"}], "target": "교사", "actions": ["회신"]})j");
  EXPECT_EQ(merge_fields(local, ai), Json::parse(R"j({"document_number": "교육과-1", "receipt_date": "2026. 9. 5.",
      "organization": "서울특별시교육청", "deadlines": [{"label": "제출", "date": "9. 20."}], "target": "교사",
      "actions": ["회신"]})j"));
  EXPECT_EQ(merge_fields(Json::object(), ai), ai);
}

TEST(AnalysisInput, LongTextKeepsBeginningAndEnd) {
  EXPECT_EQ(cut_middle("짧은 글", 10), "짧은 글");
  std::string text = std::string(300, 'a') + "가운데" + std::string(300, 'z');
  std::string cut = cut_middle(text, 90);
  EXPECT_TRUE(cut.starts_with(std::string(60, 'a') + "\n\n(… 문서가 길어 가운데 513자를 생략했습니다 …)\n\n"));
  EXPECT_TRUE(cut.ends_with("\n" + std::string(30, 'z')));
  // Cut at characters, never inside one.
  EXPECT_TRUE(common::is_valid_utf8(cut_middle(std::string(100, 'x') + "한글한글한글", 101)));
}

// agy would get the document on its command line, where every process of the
// machine can read it: no call is made at all.
TEST(AnalysisInput, AgyIsNeverGivenADocument) {
  WatcherSettings s;
  s.ai.CHAT_CLI_PROVIDER = "antigravity";
  s.ai.CHAT_CLI_EXECUTABLE = "papyrn-test-no-such-tool";
  EXPECT_TRUE(puts_document_on_command_line(s));
  Analysis a = analyse(s, "공문.hwp", "본문", {});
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
