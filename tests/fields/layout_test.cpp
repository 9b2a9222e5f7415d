// The parts found by their landmarks, in the orders the extraction gives them:
// the 두문's labels above the 본문, the "끝." that opens the 결문, a 보도자료's
// head, a report's header and cover, a closing date line with its head, a
// form's mark; and a value cell that is empty because a label follows.
#include "fields/layout.hpp"

#include <gtest/gtest.h>

namespace dashboard::fields {
namespace {

TEST(Layout, TheHeadsLabelsAndTheEndMark) {
  Lines lines(
      "1. 관련근거\n서  울  특  별  시\n\n 수신\n수신자 참조\n(경유)\n\n 제목\n협조 요청\n2. 회신 바랍니다.\n"
      "붙임  1. 계획 1부.  끝.\n\n서 울 특 별 시 장\n\n수신자\n종로구청장\n\n시행\n총무과-1");
  Layout layout = find_layout(lines);
  EXPECT_EQ(layout.recipient, 3u);
  EXPECT_EQ(layout.title, 7u);
  EXPECT_EQ(layout.end_mark, 10u);
  EXPECT_EQ(layout.press_head, NONE);
  EXPECT_EQ(layout.closing_head, NONE);
}

TEST(Layout, TheFootsListLabelIsNoHeadRecipientAndAPdfsEndMarkStandsAlone) {
  Lines lines("제목\n\n요청\n본문\n붙임\n\n1. 계획 1부.\n\n끝.\n\n마포소방서장\n수신자\n\n현장대응단장");
  Layout layout = find_layout(lines);
  EXPECT_EQ(layout.recipient, NONE);
  EXPECT_EQ(layout.title, 0u);
  EXPECT_EQ(layout.end_mark, 8u);
}

TEST(Layout, APressReleasesHeadAndAReportsHeaderAndCover) {
  Layout press = find_layout(Lines("보도자료\n\n‘24년 1분기 해외직접투자 감소\n보도시점\n2024. 6. 21.(금) 11:00"));
  EXPECT_EQ(press.press_head, 0u);
  Layout report = find_layout(Lines("문서번호\n운영과-8357\n결재일자\n2026. 6. 25.\n협조\n\n청소 계획\n\n2026. 6.\n\n"
                                    "중랑물재생센터\n(운영과)\n\n청소 계획"));
  EXPECT_EQ(report.report_header, 0u);
  EXPECT_EQ(report.cover_date, 8u);
  EXPECT_EQ(find_layout(Lines("행정예고\n\n초등학교 교육과정 개정안\n2025. 9. 1.\n교육부")).cover_date, 3u);
  // A month line with no title above or no organisation below is no cover.
  EXPECT_EQ(find_layout(Lines("시행\n2026. 6.\n중랑물재생센터")).cover_date, NONE);
  EXPECT_EQ(find_layout(Lines("청소 계획\n2026. 6.\n청소 계획")).cover_date, NONE);
}

TEST(Layout, AClosingIsADateLineWithAHeadUnderIt) {
  Layout letter = find_layout(Lines("안내\n대전유성경찰서 여성청소년과 청소년보호계([PHONE_MASKED])\n2025. 10. 1.\n\n"
                                    "대전송림초등학교장"));
  EXPECT_EQ(letter.closing_date, 2u);
  EXPECT_EQ(letter.closing_head, 4u);
  Layout notice = find_layout(Lines("고용노동부고시 제2026 – 219호\n｢규정｣을 다음과 같이 개정․고시합니다.\n"
                                    "20026년  5월  11일\n고 용 노 동 부 장 관"));
  EXPECT_EQ(notice.closing_date, 2u);
  EXPECT_EQ(notice.closing_head, 3u);
  // A revision line or a blank form's date is no date line; a date above a body line is no closing.
  EXPECT_EQ(find_layout(Lines("개정 2022. 4. 1.\n고용노동부장관")).closing_head, NONE);
  EXPECT_EQ(find_layout(Lines("년    월    일\n보수교육 실시기관의 장")).closing_head, NONE);
  EXPECT_EQ(find_layout(Lines("2025. 10. 1.\n행사를 안내합니다.")).closing_head, NONE);
}

TEST(Layout, AFormsMark) {
  for (const char* mark : {"[별지 제1호서식]", "■ 운영규정 [별지 제3호 서식]", "<서식 1>", "[양식]", "별표 2 서식",
                           "2016년도 정부포상업무지침[별지 제6호의1 서식)"}) {
    EXPECT_TRUE(is_form_mark(mark)) << mark;
  }
  for (const char* other : {"붙임 서식을 작성하여", "서식 작성 제출", "1. 관련"}) EXPECT_FALSE(is_form_mark(other)) << other;
  EXPECT_EQ(find_layout(Lines("[별지 제1호서식]\n현장체험학습 신청서")).form_mark, 0u);
}

TEST(Layout, AValueCellIsEmptyWhenALabelOrAParagraphFollows) {
  Lines lines("수신\n\n(경유)\n제목\n1. 관련\n시행\n(\n\n수신\n각급학교장");
  EXPECT_EQ(value_line(lines, 0), NONE);
  EXPECT_EQ(value_line(lines, 3), NONE);
  EXPECT_EQ(value_line(lines, 5), NONE);
  EXPECT_EQ(value_line(lines, 8), 9u);
  EXPECT_EQ(value_line(lines, 9), NONE);
}

}  // namespace
}  // namespace dashboard::fields
