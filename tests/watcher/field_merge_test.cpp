// What the watcher stores of a document's fields: the reader's, the file
// name's number as the last fallback, and the AI's answer merged by where each
// value came from.
#include "watcher/field_merge.hpp"

#include <gtest/gtest.h>

namespace dashboard::watcher {
namespace {

using common::Json;
using fields::Found;

fields::Reading notice() {
  fields::Reading r;
  r.kind = fields::Kind::gongmun;
  r.document_number = Found{"교육지원과-1234", "시행 교육지원과-1234 (2026. 9. 5.)", true};
  r.enforcement_date = Found{"2026. 9. 5.", "시행 교육지원과-1234 (2026. 9. 5.)", true};
  r.organization = Found{"강남교육지원청", "강남교육지원청", false};
  r.title = Found{"현장체험학습 안내", "제목 현장체험학습 안내", true};
  r.deadlines.push_back({"신청서 제출", "2026. 9. 20.(금)까지", "신청서는 2026. 9. 20.(금)까지 제출", true});
  r.deadlines.push_back({"결과 보고", "2026. 10. 1.", "결과는 10. 1.까지 보고", false});
  return r;
}

TEST(FieldMerge, RuleFieldsFallBackOnTheFileNamesNumber) {
  fields::Reading none;
  Json from_name = rule_fields(none, "(한빛초등학교-1782 (본문) 교육지원청) 안내.hwp");
  EXPECT_EQ(from_name["document_number"], "한빛초등학교-1782");
  EXPECT_EQ(from_name["sources"].back(), Json::parse(R"j({"field": "document_number", "by": "rule", "line": "파일 이름"})j"));
  // The text's own number wins over the name's.
  EXPECT_EQ(rule_fields(notice(), "(한빛초등학교-1782 (본문) 교육지원청) 안내.hwp")["document_number"], "교육지원과-1234");
  EXPECT_FALSE(rule_fields(none, "안내.hwp").contains("document_number"));
  EXPECT_EQ(file_name_fields("안내.hwp"), Json::object());
}

TEST(FieldMerge, LabelledValuesStayTheAiFillsAndReplacesTheRest) {
  const fields::Reading reading = notice();
  const Json rules = rule_fields(reading, "안내.hwp");
  const Json ai = Json::parse(R"j({"document_number": "AI-2", "enforcement_date": "2026. 9. 5.",
      "organization": "서울특별시강남서초교육지원청", "target": "각급학교장", "title": "현장 체험 학습 안내",
      "deadlines": [{"label": "결과 보고", "date": "2026. 10. 2."}], "overview": "개요", "actions": ["회신"]})j");
  const Json merged = merge_analysis(reading, rules, ai);
  struct {
    const char* key;
    Json value;
  } values[] = {
      {"document_number", "교육지원과-1234"},             // labelled: stays
      {"enforcement_date", "2026. 9. 5."},
      {"title", "현장체험학습 안내"},                      // labelled: stays, spacing of the AI's is no difference
      {"organization", "서울특별시강남서초교육지원청"},   // unlabelled: the AI's
      {"target", "각급학교장"},                            // empty: the AI's
      {"overview", "개요"},
      {"actions", Json::array({"회신"})},
      {"kind", "공문"},
  };
  for (const auto& v : values) EXPECT_EQ(merged[v.key], v.value) << v.key;
  // The labelled deadline stays first with its source; the AI's replace the rest.
  EXPECT_EQ(merged["deadlines"], Json::parse(R"j([
      {"label": "신청서 제출", "date": "2026. 9. 20.(금)까지", "source": "신청서는 2026. 9. 20.(금)까지 제출"},
      {"label": "결과 보고", "date": "2026. 10. 2."}])j"));
  auto source_of = [&](const char* field) {
    for (const Json& s : merged["sources"]) {
      if (s["field"] == field) return s;
    }
    return Json();
  };
  EXPECT_EQ(source_of("document_number"), Json::parse(R"j({"field": "document_number", "by": "rule",
      "line": "시행 교육지원과-1234 (2026. 9. 5.)", "ai_value": "AI-2"})j"));
  EXPECT_FALSE(source_of("title").contains("ai_value"));
  EXPECT_EQ(source_of("organization"), Json::parse(R"j({"field": "organization", "by": "ai"})j"));
  EXPECT_EQ(source_of("target"), Json::parse(R"j({"field": "target", "by": "ai"})j"));
  EXPECT_EQ(source_of("deadlines"), Json::parse(R"j({"field": "deadlines", "by": "ai"})j"));
}

TEST(FieldMerge, AnAnswerWithoutAFieldLeavesTheRulesValue) {
  const fields::Reading reading = notice();
  const Json rules = rule_fields(reading, "안내.hwp");
  EXPECT_EQ(merge_analysis(reading, rules, Json::object()), rules);
  EXPECT_EQ(merge_analysis(reading, rules, Json::parse(R"j({"deadlines": [], "organization": ""})j")), rules);
  EXPECT_EQ(merge_analysis(reading, rules, Json::array()), rules);
  // The number the school's system put in the file name is as firm as a
  // labelled line: the AI's different one is only kept beside it.
  fields::Reading none;
  const Json named = rule_fields(none, "(한빛초등학교-1782 (본문) 교육지원청) 안내.hwp");
  const Json merged = merge_analysis(none, named, Json::parse(R"j({"document_number": "교무과-77"})j"));
  EXPECT_EQ(merged["document_number"], "한빛초등학교-1782");
  EXPECT_EQ(merged["sources"][0]["ai_value"], "교무과-77");
}

TEST(FieldMerge, HintsListWhatTheRulesFound) {
  EXPECT_EQ(rule_hints(fields::Reading{}), "(규칙으로 찾은 값 없음)");
  EXPECT_EQ(rule_hints(notice()),
            "document_number: 교육지원과-1234\norganization: 강남교육지원청\ntitle: 현장체험학습 안내\n"
            "enforcement_date: 2026. 9. 5.\ndeadline: 신청서 제출 — 2026. 9. 20.(금)까지\n"
            "deadline: 결과 보고 — 2026. 10. 1.");
}

}  // namespace
}  // namespace dashboard::watcher
