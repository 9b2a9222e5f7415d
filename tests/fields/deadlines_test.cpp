// Deadlines as 공문 set them, and the dates that only look like deadlines. Each
// case is a small text in the document's own words; its deadlines are shown as
// "label|date" in text order ("*" after a label read from a 기한 or 마감 cell).
#include "fields/deadlines.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace dashboard::fields {
namespace {

std::string deadlines_of(const std::string& text, DocumentDate date = {}) {
  std::string out;
  for (const Deadline& d : read_deadlines(Lines(text), {}, date)) {
    out += (out.empty() ? "" : " ; ") + d.label + (d.labelled ? "*" : "") + "|" + d.date;
  }
  return out;
}

constexpr DocumentDate JUNE_2026{2026, 6, 25};

TEST(Deadlines, PhrasesThatSetADeadline) {
  static const struct {
    const char* text;
    DocumentDate date;
    const char* deadlines;
  } cases[] = {
      {"3. 관련 분야의 분들을 2024. 8. 2.(금)까지추천하여 주시기 바랍니다.", {}, "추천|2024. 8. 2.(금)까지"},
      {"붙임 양식을 참고하시어 '26.7.8.(수) 까지 회신해 주시기 바랍니다.", {}, "회신|2026. 7. 8.(수)까지"},
      {"가. 회신하여 주시기 바랍니다. (2026. 7. 1.까지 회신)", {}, "회신|2026. 7. 1.까지"},
      {"마. 결과제출 : 각 부서는 2026.6.30.(화) 까지「붙임3~6」서식 작성 제출", {}, "결과제출|2026. 6. 30.(화)까지"},
      {"3. 상기 사항을 검토하시어 2026. 3. 30.까지 회신하여 주세요.", {}, "회신|2026. 3. 30.까지"},
      {"의견이 있는 단체 또는 개인은 2025년 3월 20일까지 의견서를 제출하여 주시기 바랍니다.", {}, "의견서 제출|2025. 3. 20.까지"},
      {"신청서는 2027. 1. 15.(금) 17:00까지 제출하여 주십시오.", {}, "신청서 제출|2027. 1. 15.(금) 17:00까지"},
      {"각 학교는 2026. 7. 3.까지 결과를 작성하여 보고하시기 바랍니다.", {}, "결과 보고|2026. 7. 3.까지"},
      // Periods to submit or apply in end on their deadline.
      {"나. 모집기간 : 2023. 3. 6.(월) ~ 3. 12.(일)", {}, "모집|2023. 3. 12.(일)"},
      {"⑤입찰서 제출 기간 : 2024. 12. 13(수) 10:10 ~ 2024. 12. 20(금) 17:00", {}, "입찰서 제출|2024. 12. 20.(금) 17:00"},
      {"(신청 기간) ’25. 3. 4.(화) ~ 3. 20.(목) 17시까지", {}, "신청|2025. 3. 20.(목) 17시까지"},
      // 기한 and 마감 cells.
      {"(제출기한 : 4.1(화) ~ 4.30(수))", {2025, 3, 20}, "제출*|2025. 4. 30.(수)"},
      {"원서접수 마감일(2024.3.8.)", {}, "원서접수*|2024. 3. 8."},
      {"   - 제출 기한 : ~2026. 8. 27.(목) 18:00", {}, "제출*|2026. 8. 27.(목) 18:00"},
      {"제출 기한: 9월 30일 18:00\n마감 2026-10-02", {2026, 9, 1}, "제출*|2026. 9. 30. 18:00 ; 마감*|2026. 10. 2."},
      // Table cells: the label, the date and the time each on a line of its own.
      {"제출기한\n2026. 7. 3.(금)까지", {}, "제출*|2026. 7. 3.(금)까지"},
      {"서류 접수\n2025.3.3.(월)~3.7.(금)\n17시까지", {}, "서류 접수|2025. 3. 7.(금) 17시까지"},
      {"신청서 제출\n2027. 1. 15.(금) 17:00까지", {}, "신청서 제출|2027. 1. 15.(금) 17:00까지"},
      // A PDF's line break after "까지": what is due opens the next line.
      {"참고하시어 '26.7.8.(수) 까지\n회신해 주시기 바랍니다.", {}, "회신|2026. 7. 8.(수)까지"},
      {"3. 7. 8.(수) 까지\n4. 다음 항목을 회신", {}, ""},
      {"7. 8.(수) 까지 행사, 7. 9.(목) 까지\n회신해 주십시오.", {}, "회신|7월 9일(목)까지"},
      // A date written twice is one deadline.
      {"분들을 2024. 8. 2.(금)까지추천하여 주시기 바랍니다.\n나. 모집기간 : 2024. 7. 24.(수)~8. 2.(금)", {},
       "추천|2024. 8. 2.(금)까지"},
      // A related document's date is no deadline; this one's own, after it, is.
      {"2. 교육과-12(2026. 3. 2.)호와 관련하여 2026. 3. 20.까지 회신 바랍니다.", {}, "회신|2026. 3. 20.까지"},
  };
  for (const auto& c : cases) EXPECT_EQ(deadlines_of(c.text, c.date), c.deadlines) << c.text;
}

TEST(Deadlines, TheYearLeftOutComesFromTheDocumentsDate) {
  static const struct {
    const char* text;
    DocumentDate date;
    const char* deadlines;
  } cases[] = {
      {"5월 18일(목)까지 담임선생님께 제출해 주시기 바랍니다.", {2023, 5, 10}, "제출|2023. 5. 18.(목)까지"},
      {"7. 8.(수)까지 회신", JUNE_2026, "회신|2026. 7. 8.(수)까지"},
      // Written in December for January: the next year.
      {"1. 8.(금)까지 제출", {2026, 12, 20}, "제출|2027. 1. 8.(금)까지"},
      // A year the title states, without a month.
      {"3. 20.(금)까지 신청", {2026, 0, 0}, "신청|2026. 3. 20.(금)까지"},
      // No year anywhere: the month and day as the calendar reads them.
      {"5월 18일(목)까지 제출", {}, "제출|5월 18일(목)까지"},
      // A mistyped year is no date to place.
      {"20026. 5. 11.까지 제출", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(deadlines_of(c.text, c.date), c.deadlines) << c.text;
}

TEST(Deadlines, DatesThatOnlyLookLikeDeadlines) {
  for (const char* text : {
           "가. 추진실적 제출('25.3분기)까지",
           "1. 관련: 교육과-12호(2026. 3. 2.) 「계획 제출(2026. 3. 20.까지)」",
           "가. 관련근거: 대통령령 제18588호(2026. 3. 2.)까지 제출",
           "가. 기    간 : 2026. 6. 23.(화) ~ 6. 30.(화)",
           "다. 점용기간: 2026. 4. 1. ~ 2026. 5. 31.",
           "③계약기간 : 2025년 1월 1일 ~ 2025년 12월 31일",
           "사업기간 : 2026. 3. 1. ~ 12. 31.까지 (결과보고서 제출)",
           "마. 심사일정 : 2024. 8. 13.(화) 14:00, 논산아트센터 2층 커뮤니티룸 예정",
           "2026. 3. 2.(월)부터 3. 6.(금)까지 운영합니다.",
           "보수교육 실시기관은 매년 11월 30일까지 제출하여야 한다.",
           "실시계획을 전년도 12월 31일까지 수립하여 보고하여야 한다.",
           "매 3년이 되는 시점(매 3년째의 12월 31일까지를 말한다)마다 검토하여야 한다.",
           "이 고시에 대하여 2026년 1월 1일을 기준으로 검토한다.",
           "제20조(재검토기한) 2026년 1월 1일 기준으로 매 3년",
           "현재까지 제출된 자료를 정리함.",
           "문의 ☎ 1588-0800까지 신청",
           "보도시점 2024. 6. 21.(금) 11:00",
           "2026. 3. 20.까지의 실적을 정리함.",
       }) {
    EXPECT_EQ(deadlines_of(text, JUNE_2026), "") << text;
  }
}

TEST(Deadlines, TheSourceIsTheSentenceAsWritten) {
  std::vector<Deadline> d = read_deadlines(
      Lines("1. 첫 문장입니다. 학교는 2026. 3. 2.까지 제출하여 주십시오. 셋째 문장입니다.\n"), {}, {});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].source, "학교는 2026. 3. 2.까지 제출하여 주십시오.");
  d = read_deadlines(Lines("제출기한\n2026. 7. 3.(금)까지"), {}, {});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].source, "제출기한 2026. 7. 3.(금)까지");
}

TEST(Deadlines, SkippedLinesLongLinesAndTheCap) {
  Lines title("2026. 3. 2.까지 제출 요청\n본문");
  EXPECT_TRUE(read_deadlines(title, {0}, {}).empty());
  // A deadline in the middle of a line far longer than a paragraph is still read, its source cut.
  std::string filler;
  for (int i = 0; i < 20000; ++i) filler += "내용을 적습니다. ";
  const std::string long_line = filler + "2026. 3. 20.까지 제출하십시오. " + filler;
  std::vector<Deadline> in_long = read_deadlines(Lines(long_line), {}, {});
  ASSERT_EQ(in_long.size(), 1u);
  EXPECT_EQ(in_long[0].date, "2026. 3. 20.까지");
  EXPECT_LE(common::count_code_points(in_long[0].source), MAX_SOURCE_CHARS);
  std::string many;
  for (int day = 1; day <= 28; ++day) many += "2026. 3. " + std::to_string(day) + ".까지 제출\n";
  EXPECT_EQ(read_deadlines(Lines(many), {}, {}).size(), MAX_DEADLINES);
}

}  // namespace
}  // namespace dashboard::fields
