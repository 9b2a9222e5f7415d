// The labels' comparison rules, which both the samples test and bench/fields
// score the reader by: a scorer that let a wrong value pass would hide the
// reader's faults, so each rule is held to the labels' README here.
#include "fields/label_rules.hpp"

#include <gtest/gtest.h>

namespace dashboard::fields::labels {
namespace {

std::optional<Found> value(const char* v) { return Found{v, "", false}; }

TEST(LabelRules, ValuesCompareWithoutBlanksDashesQuotesOrBrackets) {
  static const struct {
    const char* field;
    const char* label;
    const char* value;  // nullptr: nothing read
    Outcome outcome;
  } cases[] = {
      {"document_number", "고용노동부고시 제2026 – 219호 || 제2026 – 219호", "고용노동부고시 제2026-219호", Outcome::right},
      {"document_number", "고용노동부고시 제2026 – 219호 || 제2026 – 219호", "제2026 - 219호", Outcome::right},
      {"document_number", "문화기획팀-2181", "NIA 기관-64", Outcome::wrong},
      {"document_number", "문화기획팀-2181", nullptr, Outcome::missed},
      {"document_number", "", "2026-298", Outcome::wrong},
      {"document_number", "", nullptr, Outcome::rightly_none},
      {"sender", "마 포 소 방 서 장 || 마  포  소  방  서", "마포소방서", Outcome::right},
      {"sender", "?대외경제국 국제경제과 || 국제경제과 || 대외경제국", nullptr, Outcome::rightly_none},
      {"sender", "?대외경제국 국제경제과 || 국제경제과 || 대외경제국", "기획재정부", Outcome::wrong},
      {"title", "초등학생 대상 범죄 예방 안내 (재강조)", "「 초등학생 대상 범죄 예방 안내 (재강조)」", Outcome::right},
      {"title", "주민 의견 수렴 협조 요청", "주민 의견 수렴 협조", Outcome::wrong},
      {"recipient", "노원구청장 (건축과장)", "노원구청장(건축과장)", Outcome::right},
      // Dates as calendar dates; years only when both give one.
      {"date_enforced", "2026.6.30.(화)", "6. 30.", Outcome::right},
      {"date_enforced", "2024.07.24.", "2024. 7. 24.", Outcome::right},
      {"date_enforced", "20026년  5월  11일", "20026년  5월  11일", Outcome::right},
      {"date_enforced", "2024. 6. 21.(금)", "2024. 6. 21.(금) 09:00", Outcome::right},
      {"date_enforced", "2026. 6. 23.", "2025. 6. 23.", Outcome::wrong},
      {"date_received", "", "2026. 6. 23.", Outcome::wrong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(score_value(c.field, parse_label(c.label), c.value ? value(c.value) : std::nullopt), c.outcome)
        << c.field << ": " << c.label << " / " << (c.value ? c.value : "(nothing)");
  }
}

TEST(LabelRules, DeadlinesCountRightWrongAndFound) {
  std::vector<DeadlineLabel> labels =
      parse_deadlines("입찰서 제출|2024. 12. 20(금)|17:00;?재검토|12월 31일|");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_TRUE(labels[1].optional);
  auto score = [&](std::vector<Deadline> read) { return score_deadlines(labels, read); };
  DeadlineScore right = score({Deadline{"입찰서 제출", "2024. 12. 20.(금) 17:00", "", false}});
  EXPECT_EQ(right.right, 1);
  EXPECT_EQ(right.wrong, 0);
  EXPECT_EQ(right.required, 1);
  EXPECT_EQ(right.found, 1);
  // The time must agree when the label gives one; an optional match is right, never required.
  DeadlineScore wrong_time = score({Deadline{"입찰서 제출", "2024. 12. 20.(금) 10:10", "", false},
                                    Deadline{"재검토", "2026. 12. 31.", "", false}});
  EXPECT_EQ(wrong_time.right, 1);
  EXPECT_EQ(wrong_time.wrong, 1);
  EXPECT_EQ(wrong_time.found, 0);
  DeadlineScore none = score({});
  EXPECT_EQ(none.required, 1);
  EXPECT_EQ(none.found, 0);
  EXPECT_EQ(score_deadlines(parse_deadlines(""), {Deadline{"기한", "3. 2.", "", false}}).wrong, 1);
  EXPECT_EQ(time_of_day("17시까지"), 17 * 60);
  EXPECT_EQ(time_of_day("오후 5시"), 17 * 60);
  EXPECT_EQ(time_of_day("2024. 12. 20."), std::nullopt);
}

}  // namespace
}  // namespace dashboard::fields::labels
