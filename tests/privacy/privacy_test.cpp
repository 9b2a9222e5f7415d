// The personal-data filter: withholding by check digit, the six masks in table
// order, and inputs no text should break it with (bad bytes, huge lengths).
#include "privacy/privacy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace dashboard::privacy {
namespace {

using Reasons = std::vector<std::string>;

// A withheld text still gives its reasons, so text and reasons are compared apart.
struct Case {
  std::string input;
  std::optional<std::string> expected;  // nothing: withheld
  Reasons reasons;
};

// EXPECT, not ASSERT: a failing case does not hide the ones after it. The reasons are compared as
// a list, so their order and number count too.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    FilterResult r = sanitize_for_ai(c.input);
    EXPECT_EQ(r.text, c.expected) << "input: " << c.input;
    EXPECT_EQ(r.reasons, c.reasons) << "input: " << c.input;
  }
}

// An optional without a value, which is not the empty string: the empty input must come back as an
// empty text.
const std::optional<std::string> WITHHELD;
const Reasons NONE;
const std::string EMAIL = "hong.gildong+doc@school.go.kr";

// Near misses stand next to the hits. Thirteen digits inside a run of fourteen are no match, and a
// number that fails the check does not end the search for a later one that passes. An address
// takes the Hangul letters directly before it into its mask, but is left alone when a dot follows.
// A path runs to the end of its line, and the line break stays. The e-mail mask runs before the
// path mask, so an address inside a path gives both reasons though one mask remains.
TEST(SanitizeForAi, FollowsTheTableOfCases) {
  expect_cases({
      {"000000-1000003", WITHHELD, {"resident_id"}},
      {"000000 1000003", WITHHELD, {"resident_id"}},
      {"0000001000003", WITHHELD, {"resident_id"}},
      {"000000-1000004", "000000-1000004", NONE},
      {"10000001000003", "10000001000003", NONE},
      {"000000-9000003", "000000-9000003", NONE},
      {"번호 000000-1000004 와 000000-1000003", WITHHELD, {"resident_id"}},
      {"번호 000000-1000004 연락처 010-1234-5678", "번호 000000-1000004 연락처 [PHONE_MASKED]", {"phone"}},
      {"９００１０１-１２３４５６７", "９００１０１-１２３４５６７", NONE},
      {"문의: " + EMAIL, "문의: [EMAIL_MASKED]", {"email"}},
      {"문의: " + EMAIL + ".", "문의: " + EMAIL + ".", NONE},
      {"담당" + EMAIL + " 로 연락", "[EMAIL_MASKED] 로 연락", {"email"}},
      {"연락처 02-123-4567 / 061.750.1234", "연락처 [PHONE_MASKED] / [PHONE_MASKED]", {"phone"}},
      {"파일 C:\\Users\\user\\a.hwp 입니다\n다음 줄", "파일 [PATH_MASKED]\n다음 줄", {"path"}},
      {"파일 c:\\temp\\b.hwp\r\n다음 줄", "파일 [PATH_MASKED]\r\n다음 줄", {"path"}},
      {"공유 \\\\server\\share\\c.hwp", "공유 [PATH_MASKED]", {"path"}},
      {"끝에 C:\\", "끝에 C:\\", NONE},
      {"계좌번호: 110-123-456789 (은행)", "[ACCOUNT_MASKED] (은행)", {"account"}},
      {"계좌：1234 5678 9012", "[ACCOUNT_MASKED]", {"account"}},
      {"계좌 1234567", "계좌 1234567", NONE},
      {"학번: 20231234", "[STUDENT_ID_MASKED]", {"student_id"}},
      {"학생번호：12 참고", "[STUDENT_ID_MASKED] 참고", {"student_id"}},
      {"학생번호 20231234567890", "학생번호 20231234567890", NONE},
      {"생년월일은 2010. 3. 5.", "[BIRTHDATE_MASKED].", {"birthdate"}},
      {"생일: 2010년 3월 5일", "[BIRTHDATE_MASKED]", {"birthdate"}},
      {"생일이 10/3/5 입니다", "[BIRTHDATE_MASKED]입니다", {"birthdate"}},
      {"C:\\Users\\" + EMAIL + "\\a.hwp", "[PATH_MASKED]", {"email", "path"}},
      {"홍길동 주무관(교육지원과) 연락 바랍니다. 주소: 중앙로 12, 3층",
       "홍길동 주무관(교육지원과) 연락 바랍니다. 주소: 중앙로 12, 3층", NONE},
      {"", "", NONE},
  });
}

// The text names the birthdate first and two phone numbers; the reasons still begin with "email"
// and hold "phone" once.
TEST(SanitizeForAi, ReportsReasonsInTableOrderOncePerEntry) {
  expect_cases({
      {"생일 2010-03-05, 학번 2023, 010-1111-2222, 010-3333-4444, " + EMAIL,
       "[BIRTHDATE_MASKED], [STUDENT_ID_MASKED], [PHONE_MASKED], [PHONE_MASKED], [EMAIL_MASKED]",
       {"email", "phone", "student_id", "birthdate"}},
      // A withheld text is withheld whatever else it holds.
      {EMAIL + " 900101-1234568 010-1234-5678", WITHHELD, {"resident_id"}},
  });
}

// The check for withholding must also run on the masked text. Before masking, the digits after
// "2010.3." are one run of fifteen, too long to match; the mask takes two of them and leaves
// thirteen. The result then names resident_id alone, without the birthdate.
TEST(SanitizeForAi, WithholdsANumberThatAMaskLeavesStandingAlone) {
  expect_cases({
      // The day of the birthdate takes "15"; the thirteen digits after it are
      // a number with a right check digit once the date is masked.
      {"생일 2010.3.150000001000003", WITHHELD, {"resident_id"}},
      // With a wrong check digit the masked text passes.
      {"생일 2010.3.150000001000004", "[BIRTHDATE_MASKED]0000001000004", {"birthdate"}},
  });
}

TEST(SanitizeForAi, ReadsDigitsOfEveryScript) {
  expect_cases({
      {"학번: ２０２３１２３４", "[STUDENT_ID_MASKED]", {"student_id"}},
      {"생일: ２０１０년 ３월 ５일", "[BIRTHDATE_MASKED]", {"birthdate"}},
      {"010-１２３４-５６７８", "[PHONE_MASKED]", {"phone"}},
      // The mobile prefix is ASCII text; a full-width one is not a phone number.
      {"０１０-１２３４-５６７８", "０１０-１２３４-５６７８", NONE},
      // A full-width digit next to the run counts as a digit for the look-around.
      {"９000000-1000003", "９000000-1000003", NONE},
      // Twelve ASCII digits and one full-width: the check finds too few digits.
      {"000000-100000３", "000000-100000３", NONE},
  });
}

// Bytes outside a mask come back unchanged, bad ones included. The literals are split after \xff
// because a hex escape would swallow the digits behind it, and the text with a zero byte needs its
// length given, or it would end at that byte.
TEST(SanitizeForAi, AcceptsInvalidUtf8) {
  expect_cases({
      {"\xff문의: " + EMAIL + " \xc3", "\xff문의: [EMAIL_MASKED] \xc3", {"email"}},
      {"\xfe\xff" "000000-1000003\x80", WITHHELD, {"resident_id"}},
      // A bad byte inside a number breaks it like any other character.
      {"000000-100\xff" "0003", "000000-100\xff" "0003", NONE},
      {"\xed\xa0\x80\xc0\xaf", "\xed\xa0\x80\xc0\xaf", NONE},
      {std::string("a\0b 010-1234-5678", 17), std::string("a\0b [PHONE_MASKED]", 18), {"phone"}},
  });
}

// About a megabyte per input, for patterns whose time or stack use grows badly with length: one
// endless run, a near-address that fails at its very end, and some 70,000 numbers that each fail
// the check digit.
TEST(SanitizeForAi, HandlesVeryLongInputs) {
  const std::size_t n = 1 << 20;
  std::string many_numbers;
  for (std::size_t i = 0; many_numbers.size() < n; ++i) many_numbers += "000000-1000004 ";
  std::string many_emails;
  std::string many_masks;
  // Both texts grow in the same loop, so there is exactly one mask for each address.
  for (std::size_t i = 0; many_emails.size() < n; ++i) {
    many_emails.append("a").append(std::to_string(i)).append("@b.kr ");
    many_masks += "[EMAIL_MASKED] ";
  }
  std::string dots;
  while (dots.size() < n) dots += "a.";
  expect_cases({
      {std::string(n, '7'), std::string(n, '7'), NONE},
      {std::string(n, 'a'), std::string(n, 'a'), NONE},
      {dots + "@" + dots, dots + "@" + dots, NONE},
      {"x@" + dots + "kr", "[EMAIL_MASKED]", {"email"}},
      {"C:\\" + std::string(n, 'p') + "\n끝", "[PATH_MASKED]\n끝", {"path"}},
      {many_numbers, many_numbers, NONE},
      {many_numbers + "000000-1000003", WITHHELD, {"resident_id"}},
      {many_emails, many_masks, {"email"}},
  });
}

TEST(SanitizeForAi, GivesTheSameResultsOnManyThreads) {
  const std::string input = "연락처 010-1234-5678, " + EMAIL + ", 학번 20231234";
  const FilterResult expected = sanitize_for_ai(input);
  std::vector<std::thread> threads;
  // One counter per thread, sized before the first thread starts: no two threads write the same
  // element and the vector does not move, so no lock is needed. The counters are read after the
  // joins.
  std::vector<int> mismatches(8, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        FilterResult r = sanitize_for_ai(input);
        if (r.text != expected.text || r.reasons != expected.reasons) ++mismatches[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// The function takes the match with its separator and wants exactly thirteen ASCII digits. The
// check digit is 11 minus the remainder of S by 11, last digit kept: 124 leaves 3, and 11 - 3 = 8
// ends 900101-1234568.
TEST(RrnChecksumValid, AppliesThePublishedCheck) {
  struct {
    std::string match;
    bool valid;
  } cases[] = {
      {"000000-1000003", true},   // S = 8, check digit 3
      {"0000001000003", true},
      {"000000 1000003", true},
      {"900101-1234568", true},   // S = 124
      {"000000-1001001", true},   // S = 11: remainder 0 gives 1
      {"000000-1000100", true},   // S = 12: remainder 1 gives 0
      {"000000-1000004", false},
      {"000000-1001000", false},
      {"000000-100000", false},   // twelve digits
      {"000000-10000030", false}, // fourteen digits
      {"９００１０１-１２３４５６８", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rrn_checksum_valid(c.match), c.valid) << "match: " << c.match;
}

TEST(PatternTables, KeepTheirOrderAndReplacementTexts) {
  ASSERT_EQ(BLOCK_PATTERNS.size(), 1u);
  EXPECT_EQ(BLOCK_PATTERNS[0].label, "resident_id");
  const char* labels[] = {"email", "phone", "path", "account", "student_id", "birthdate"};
  const char* replacements[] = {"[EMAIL_MASKED]",   "[PHONE_MASKED]",      "[PATH_MASKED]",
                                "[ACCOUNT_MASKED]", "[STUDENT_ID_MASKED]", "[BIRTHDATE_MASKED]"};
  // Stops the test on another size, as the loop below indexes two arrays of six by the table's
  // size.
  ASSERT_EQ(MASK_PATTERNS.size(), 6u);
  for (std::size_t i = 0; i < MASK_PATTERNS.size(); ++i) {
    EXPECT_EQ(MASK_PATTERNS[i].label, labels[i]);
    EXPECT_EQ(MASK_PATTERNS[i].replacement, replacements[i]);
  }
}

}  // namespace
}  // namespace dashboard::privacy
