// The shapes of numbers: a 처리과명-일련번호 and what only looks like one (a law's
// 제N호, a report's own serial, a year and count), a 공고·고시 number and its
// placeholders and revision lines, the spans that cite another document, and
// the 관련 item.
#include "fields/document_numbers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

// The part before the dash may begin with a digit, hold one space or carry masking circles, and
// the dash may be an en dash or have spaces around it.
TEST(DocumentNumbers, ADepartmentNumberHoldsADepartmentAndASerial) {
  for (const char* number : {"현장대응단-5186", "전략주택공급과-13666", "교무과-11841", "NIA 기관-64", "市○○과-1234",
                             "3처리장운영과-12", "소방행정과 - 7244", "교육협력과–1234", "○○사무국-1"}) {
    EXPECT_TRUE(is_department_number(number)) << number;
  }
  // The whole string must be the number: a trailing 호 or a bracketed date rejects it. So do a
  // missing side, a left side without a department (2026-298), and a serial of eight digits, where
  // five pass.
  for (const char* other : {"2026-298", "제2026-298호", "7조제1항제2", "18588", "교무과-12345678", "교무과-", "-12",
                            "총무과-8371호", "우 04098", "02-6981-7833", "가 나 다-1", "교무과-12 (2026. 3. 2.)"}) {
    EXPECT_FALSE(is_department_number(other)) << other;
  }
}

TEST(DocumentNumbers, ANoticeNumberStandsAloneOnItsLine) {
  // Enclosing brackets are stripped, but inner spaces and the kind of dash stay as written. An
  // unfilled number, a leading 개정 or a sentence running on after 호 leaves the line without a
  // notice number.
  static const struct {
    const char* line;
    const char* number;  // empty: none
  } cases[] = {
      {"강남세움복지관 공고 제 2024-08호", "강남세움복지관 공고 제 2024-08호"},
      {"고용노동부고시 제2026 – 219호", "고용노동부고시 제2026 – 219호"},
      {"[○○부 공고 제2025-456호]", "○○부 공고 제2025-456호"},
      {"서울특별시교육청 공고 제2025-123호", "서울특별시교육청 공고 제2025-123호"},
      {"(가정통신 2015-250)", "가정통신 2015-250"},
      {"입찰공고 제{{번호}}호", ""},
      {"고시 제2025-  호", ""},
      {"개정 2022. 4. 1. 고용노동부 고시 제2022-26호", ""},
      {"고용노동부 고시 제2020-137호에 따라 다음과 같이 정한다.", ""},
      {"대통령령 제18588호", ""},
      {"방침 제63호", ""},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> n = notice_number(c.line);
    EXPECT_EQ(n ? std::string(*n) : "", c.number) << c.line;
  }
}

// A span runs from the department to the end of the bracketed date and its 호, whichever of the two
// comes last. A bare number such as 교무과-11841 after 시행 is no citation, which leaves it free to be
// read as the document's own.
TEST(DocumentNumbers, CitationsTakeTheirDateAndHo) {
  static const struct {
    const char* line;
    const char* cited;  // the spans joined by " | "
  } cases[] = {
      {"1. 관련: 총무과-8371호(2026. 4. 8., 행정처장 방침 제63호)", "총무과-8371호(2026. 4. 8., 행정처장 방침 제63호)"},
      {"2. 민원접수-96(2023.1.5)호 『안전시설』", "민원접수-96(2023.1.5)호"},
      {"나. 소방행정과-1806(2026. 2. 10.)호「예방계획」", "소방행정과-1806(2026. 2. 10.)호"},
      {"보행자전거과-9188('26.6.25.)호와 관련입니다.", "보행자전거과-9188('26.6.25.)호"},
      {"관련: 도로과-9012호(2026. 2. 20.)", "도로과-9012호(2026. 2. 20.)"},
      {"총무과-12호 및 교무과-3(2004. 2. 12.)", "총무과-12호 | 교무과-3(2004. 2. 12.)"},
      {"시행 교무과-11841", ""},
      {"문의 02-6981-7833", ""},
  };
  for (const auto& c : cases) {
    std::string cited;
    // The pairs are byte offsets with the end exclusive, hence the length to - from.
    for (auto [from, to] : citation_spans(c.line)) {
      cited += (cited.empty() ? "" : " | ") + std::string(std::string_view(c.line).substr(from, to - from));
    }
    EXPECT_EQ(cited, c.cited) << c.line;
  }
}

// 관련 must open the item, after an optional number or bullet, and stand as a noun. "관련하여" goes on
// as a verb, and "위 호와 관련," has it inside a sentence, so neither is a reference item.
TEST(DocumentNumbers, TheReferenceItemNamesTheDocumentsThisOneRestsOn) {
  for (const char* item : {"1. 관련: 도로과-9012호", "1. 관련근거", "가. 관련 : 교육부 지침", "관련", "○ 관련 법령"}) {
    EXPECT_TRUE(is_reference_item(item)) << item;
  }
  for (const char* other : {"2. 위 호와 관련, OO 도로에 대해서", "관련하여 회신 바랍니다", "1. 귀 기관의 발전을",
                            "3. 이와 관련하여"}) {
    EXPECT_FALSE(is_reference_item(other)) << other;
  }
}

}  // namespace
}  // namespace dashboard::fields
