// The registration cells in every order the extraction gives them: split over
// a line per cell (HWP, HWPX), mixed with the cells beside them (PDF), on one
// line with the 접수 after the 시행, a number cut by a line break, empty 접수
// cells; and the labelled cells of other layouts.
#include "fields/stamps.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

std::string value(const std::optional<Found>& f) { return f ? f->value : "-"; }

std::string stamps_of(const std::string& text) {
  Lines lines(text);
  Stamps s = read_stamps(lines, find_layout(lines));
  return value(s.enforcement.number) + " " + value(s.enforcement.date) + " | " + value(s.receipt.number) + " " +
         value(s.receipt.date) + " | " + value(s.number_cell) + " " + value(s.enforcement_day) + " " +
         value(s.approval_date);
}

TEST(Stamps, TheRegistrationCellsInEveryOrder) {
  static const struct {
    const char* text;
    const char* stamps;
  } cases[] = {
      // HWP and HWPX: a line per cell, the 접수 cells empty.
      {"끝.\n\n시행\n소방행정과-7244\n(\n2026. 6. 23.\n)\n접수\n\n(\n\n)\n우\n04098",
       "소방행정과-7244 2026. 6. 23. | - - | - - -"},
      // Received: the 접수 cells hold the receiver's number and date.
      {"끝.\n시행\n문화기획팀-2181\n(\n2024.07.24.\n)\n접수\nNIA 기관-64\n(\n2024. 9. 10.\n)\n우\n32983",
       "문화기획팀-2181 2024.07.24. | NIA 기관-64 2024. 9. 10. | - - -"},
      // PDF: the date after the postcode, in parentheses before the 접수 label.
      {"끝.\n\n시행\n\n소방행정과-7244\n\n우 04098\n\n( 2026. 6. 23. ) 접수\n\n(\n\n서울특별시 마포구\n/ http://x\n)",
       "소방행정과-7244 2026. 6. 23. | - - | - - -"},
      // PDF: a number whose last digit the line break moved.
      {"끝.\n시행\n○○사무국-1\n1\n우 04098\n( 2026. 3. 2. ) 접수", "○○사무국-11 2026. 3. 2. | - - | - - -"},
      // One line each, and one line for both.
      {"시행 교육지원과-10 (2026. 3. 2.)\n접수 행정실-2 (2026. 3. 4.)", "교육지원과-10 2026. 3. 2. | 행정실-2 2026. 3. 4. | - - -"},
      {"시행 한빛초등학교-1782 (2026. 9. 5.)  접수 푸른중학교-33 (2026. 9. 8.)",
       "한빛초등학교-1782 2026. 9. 5. | 푸른중학교-33 2026. 9. 8. | - - -"},
      // Without a 결문, a 시행 cell counts only with its number; a body's "시행" is none.
      {"시행\n(\n2026. 3. 2.\n)", "- - | - - | - - -"},
      {"끝.\n시행\n(\n2026. 3. 2.\n)", "- 2026. 3. 2. | - - | - - -"},
      {"가. 시행\n나. 2026. 3. 2.부터 시행", "- - | - - | - - -"},
      {"시행 2026. 3. 2.부터 적용", "- - | - - | - - -"},
      // Other layouts: the 간이기안문's cells, a report's header.
      {"붙임 신청서 1부.  끝.\n발신명의  ○○교육지원청교육장\n생산등록번호  교육협력과-1234\n시행일  2026. 6. 27.",
       "- - | - - | 교육협력과-1234 2026. 6. 27. -"},
      {"문서번호\n운영과-8357\n결재일자\n2026. 6. 25.\n공개여부\n부분공개(5)", "- - | - - | 운영과-8357 - 2026. 6. 25."},
      {"문서번호 :\n제2026-298호\n결재일자\n", "- - | - - | - - -"},
  };
  for (const auto& c : cases) EXPECT_EQ(stamps_of(c.text), c.stamps) << c.text;
}

TEST(Stamps, ABodysTableOfOtherDocumentsIsNoCellOfThisOne) {
  std::string text = "수신 각급학교장\n제목 공문 목록 정리\n";
  for (int i = 0; i < 12; ++i) text += "본문 " + std::to_string(i) + "\n";
  text += "연번\n문서번호\n교무과-100\n시행일자\n2026. 1. 5.\n";
  for (int i = 0; i < 20; ++i) text += "본문 " + std::to_string(i) + "\n";
  EXPECT_EQ(stamps_of(text), "- - | - - | - - -");
  EXPECT_EQ(stamps_of(text + "끝.\n문서번호 교무과-200"), "- - | - - | 교무과-200 - -");
}

TEST(Stamps, EveryValueKeepsItsLabelsLine) {
  Lines lines("끝.\n시행\n교무과-11841\n(\n2026. 6. 24.\n)\n접수\n\n(\n\n)");
  Stamps s = read_stamps(lines, find_layout(lines));
  ASSERT_TRUE(s.enforcement.number && s.enforcement.date);
  EXPECT_EQ(s.enforcement.number->line, "시행 교무과-11841");
  EXPECT_EQ(s.enforcement.date->line, "시행 2026. 6. 24.");
  EXPECT_TRUE(s.enforcement.number->labelled && s.enforcement.date->labelled);
  EXPECT_FALSE(s.receipt.number || s.receipt.date);
}

}  // namespace
}  // namespace dashboard::fields
