// Labels as the extraction prints them: letters spaced apart, a colon or none,
// the value on the same line or not; a word that only begins like a label is
// none; the closed list of cell labels; and what a numbered item looks like
// beside a masked name or a "(재)".
#include "fields/labels.hpp"

#include <gtest/gtest.h>

namespace dashboard::fields {
namespace {

TEST(Labels, ALabelIsAWholeWordWhoseLettersMayBeSpaced) {
  static const struct {
    const char* line;
    const char* word;
    const char* rest;  // nullptr: no label
  } cases[] = {
      {"제목", "제목", ""},
      {"제  목", "제목", ""},
      {"제 목 : 주민 의견 수렴 협조 요청", "제목", "주민 의견 수렴 협조 요청"},
      {"제목：요청", "제목", "요청"},
      {"수신  각급학교장", "수신", "각급학교장"},
      {"수신자 참조", "수신", nullptr},
      {"수신자 참조", "수신자", "참조"},
      {"시행하는 사업", "시행", nullptr},
      {"시행일  2026. 6. 27.", "시행일", "2026. 6. 27."},
      {" 시행", "시행", nullptr},  // lines come trimmed; a blank before the word is no label
      {"문서번호 :", "문서번호", ""},
      {"붙  임 1. 공고문", "붙임", "1. 공고문"},
      {"시", "시행", nullptr},
      {"시행\xff", "시행", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> rest = after_label(c.line, c.word);
    if (c.rest == nullptr) {
      EXPECT_FALSE(rest) << c.line << " / " << c.word;
    } else {
      ASSERT_TRUE(rest) << c.line << " / " << c.word;
      EXPECT_EQ(*rest, c.rest) << c.line;
    }
  }
  std::size_t which = 9;
  EXPECT_EQ(after_any_label("수신처 참조", {"수신자", "수신처"}, &which), "참조");
  EXPECT_EQ(which, 1u);
}

TEST(Labels, CellLabelsAreAClosedList) {
  for (const char* label : {"수신", "(경유)", "제  목", "시행", "접수", "문서번호 :", "결재일자", "우", "/전송", "협조자",
                            "보도시점", "담당 부서", "공개구분"}) {
    EXPECT_TRUE(is_cell_label(label)) << label;
  }
  for (const char* value : {"수신자 참조", "각급학교장", "교무과-1", "2026. 6. 24.", "(", "", "시행 교무과-1"}) {
    EXPECT_FALSE(is_cell_label(value)) << value;
  }
}

TEST(Labels, ItemMarksAreNotMaskedLettersOrAFoundationsMark) {
  for (const char* item : {"1. 관련", "가. 대상", "1) 조산원", "(가) 기간", "① 재해예방", "□ 추진배경", "○ 건명",
                           "- 부제", "※ 미실시자", "*안전Dream앱", "12.주의"}) {
    EXPECT_TRUE(starts_like_item(item)) << item;
  }
  for (const char* name : {"○○교육지원청교육장", "(재)논산문화관광재단", "2026. 6. 24.", "재. 단", "1.5배", "수신",
                           "2024.07.24."}) {
    EXPECT_FALSE(starts_like_item(name)) << name;
  }
}

}  // namespace
}  // namespace dashboard::fields
