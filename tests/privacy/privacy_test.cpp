// The personal-data filter: withholding by check digit, the eight masks in table
// order, both read through the normalised view (numbers written in other
// characters, separators and layouts), ordinary document text that must stay as
// it is, and inputs no text should break it with (bad bytes, huge lengths).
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
      // Read as 900101-1234567: a birth date, gender digit 1, a wrong check digit.
      {"９００１０１-１２３４５６７", "[RRN_MASKED]", {"rrn"}},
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

TEST(SanitizeForAi, WithholdsOrMasksANumberThatAMaskLeavesStandingAlone) {
  expect_cases({
      // The day of the birthdate takes "15"; the thirteen digits after it are
      // a number with a right check digit once the date is masked.
      {"생일 2010.3.150000001000003", WITHHELD, {"resident_id"}},
      // With a wrong check digit and no birth date the masked text passes.
      {"생일 2010.3.150000001000004", "[BIRTHDATE_MASKED]0000001000004", {"birthdate"}},
      // With a birth date it is masked too, and its reason comes first.
      {"생일 2010.3.15900101-1234567", "[BIRTHDATE_MASKED][RRN_MASKED]", {"rrn", "birthdate"}},
  });
}

TEST(SanitizeForAi, ReadsDigitsOfEveryScript) {
  expect_cases({
      {"학번: ２０２３１２３４", "[STUDENT_ID_MASKED]", {"student_id"}},
      {"생일: ２０１０년 ３월 ５일", "[BIRTHDATE_MASKED]", {"birthdate"}},
      {"010-１２３４-５６７８", "[PHONE_MASKED]", {"phone"}},
      {"０１０-１２３４-５６７８", "[PHONE_MASKED]", {"phone"}},
      // A full-width digit next to the run counts as a digit for the look-around.
      {"９000000-1000003", "９000000-1000003", NONE},
      // One full-width digit among ASCII ones reads as its ASCII digit too.
      {"000000-100000３", WITHHELD, {"resident_id"}},
  });
}

// Each way of writing the two halves, with three numbers: a right check digit
// (withheld), a birth date with a wrong check digit (masked) and neither
// (unchanged, as 000000 is no date).
TEST(SanitizeForAi, ReadsAResidentNumberWrittenAnyWay) {
  struct Form {
    const char* name;
    std::string separator;
    bool full_width_digits;
    bool masked;  // the dated number without a check digit
    bool plain_view = false;  // the view reads the separator as nothing, one hyphen or one blank
  };
  const Form forms[] = {
      {"spaced hyphen", " - ", false, true},
      {"en dash", "\u2013", false, true, true},
      {"em dash", "\u2014", false, true, true},
      {"hyphen U+2010", "\u2010", false, true, true},
      {"non-breaking hyphen", "\u2011", false, true, true},
      {"figure dash", "\u2012", false, true, true},
      {"horizontal bar", "\u2015", false, true, true},
      {"minus sign", "\u2212", false, true, true},
      {"small hyphen-minus", "\uFE63", false, true, true},
      {"full-width hyphen", "\uFF0D", false, true, true},
      {"full-width digits", "-", true, true, true},
      {"full-width digits and hyphen", "\uFF0D", true, true, true},
      {"dot", ".", false, true},
      {"spaced dot", " . ", false, true},
      {"tab", "\t", false, true},
      {"several blanks", "   ", false, true},
      {"no-break space", "\u00A0", false, true, true},
      {"ideographic space", "\u3000", false, true, true},
      {"narrow no-break space and hyphen", "\u202F-\u202F", false, true},
      {"zero-width space", "\u200B", false, true, true},
      {"zero-width space beside the hyphen", "\u200B-\u200B", false, true, true},
      {"word joiner", "\u2060", false, true, true},
      {"byte-order mark", "\uFEFF", false, true, true},
      {"soft hyphen", "\u00AD", false, true, true},
      {"Hangul filler", "\u3164", false, true, true},
      {"right-to-left mark", "\u200F-", false, true, true},
      {"OCR's ㅡ", "ㅡ", false, true},
      {"OCR's 一", "一", false, true},
      {"OCR's ─", "─", false, true},
      {"tilde", "~", false, true},
      {"full-width tilde", "\uFF5E", false, true},
      {"spaced look-alike", " ㅡ ", false, true},
      {"line break (two table cells)", "\n", false, true},
      {"CR LF", "\r\n", false, true},
      {"line separator", "\u2028", false, true},
      {"line break with blanks", "  \n  ", false, true},
      // A hyphen beside the line break: the halves are no whole lines.
      {"hyphen, then a line break", "-\n", false, false},
      {"line break, then a hyphen", "\n- ", false, false},
  };
  auto full_width = [](const std::string& digits) {
    std::string out;
    for (char c : digits) out += "\xEF\xBC" + std::string(1, static_cast<char>(0x90 + (c - '0')));
    return out;
  };
  for (const Form& f : forms) {
    auto number = [&](const std::string& first, const std::string& second) {
      return f.full_width_digits ? full_width(first) + f.separator + full_width(second) : first + f.separator + second;
    };
    SCOPED_TRACE(f.name);
    const std::string dated = number("900101", "1234567");
    expect_cases({
        {number("900101", "1234568"), WITHHELD, {"resident_id"}},
        {"신청인 " + number("900101", "1234568") + " 홍길동", WITHHELD, {"resident_id"}},
        {dated, f.masked ? std::optional<std::string>("[RRN_MASKED]") : dated, f.masked ? Reasons{"rrn"} : NONE},
        {number("000000", "1234566"), number("000000", "1234566"), NONE},
    });
    // A right check digit without a birth date withholds only in the plain
    // forms: a six-digit amount above a seven-digit one, or a range, is no
    // number of a person.
    const std::string undated = number("000000", "1000003");
    const bool plain = f.plain_view;
    expect_cases({{undated, plain ? WITHHELD : std::optional<std::string>(undated),
                   plain ? Reasons{"resident_id"} : NONE}});
  }
}

TEST(SanitizeForAi, KeepsTheLimitsOfTheResidentNumberShape) {
  expect_cases({
      // An invisible character inside a half reads as nothing.
      {"9001\u200B01-1234568", WITHHELD, {"resident_id"}},
      {"900101-123\u200D4568", WITHHELD, {"resident_id"}},
      // A list marker or superscript before the number is not a digit of it.
      {"①900101-1234568", WITHHELD, {"resident_id"}},
      {"²900101-1234567", "²[RRN_MASKED]", {"rrn"}},
      // Digits of other scripts read as their ASCII digits.
      {"\u0669\u0660\u0660\u0661\u0660\u0661-\u0661\u0662\u0663\u0664\u0665\u0666\u0668", WITHHELD, {"resident_id"}},
      {"𝟗𝟎𝟎𝟏𝟎𝟏-𝟏𝟐𝟑𝟒𝟓𝟔𝟖", WITHHELD, {"resident_id"}},
      // Two line breaks, two separators or a blank line between the halves
      // part them.
      {"900101\n\n1234568", "900101\n\n1234568", NONE},
      {"900101\r\n\r\n1234568", "900101\r\n\r\n1234568", NONE},
      {"900101\n-\n1234568", "900101\n-\n1234568", NONE},
      {"900101--1234568", "900101--1234568", NONE},
      {"900101-.1234568", "900101-.1234568", NONE},
      {"900101ㅡㅡ1234568", "900101ㅡㅡ1234568", NONE},
      // A digit beside either half, in any script, makes it another number.
      {"１900101-1234568", "１900101-1234568", NONE},
      {"900101-1234568９", "900101-1234568９", NONE},
      // The look-alikes of a dash count only between the halves.
      {"ㅡ 010-1234-5678 ㅡ", "ㅡ [PHONE_MASKED] ㅡ", {"phone"}},
      {"010ㅡ1234ㅡ5678, 02~123~4567", "010ㅡ1234ㅡ5678, 02~123~4567", NONE},
  });
}

// Numbers issued since October 2020 have no check digit: a number whose first
// six digits are a birth date is masked whatever its last digit, on one line or
// as two whole lines; one that passes the check is withheld anywhere.
TEST(SanitizeForAi, MasksAResidentNumberWithoutItsCheckDigitByItsBirthDate) {
  expect_cases({
      {"주민등록번호 900101-1234569 입니다", "주민등록번호 [RRN_MASKED] 입니다", {"rrn"}},
      {"901231-2234567", "[RRN_MASKED]", {"rrn"}},
      {"201015-4234560", "[RRN_MASKED]", {"rrn"}},
      {"850615-5234564", "[RRN_MASKED]", {"rrn"}},
      {"991231-6234563", "[RRN_MASKED]", {"rrn"}},
      {"010101-7234569", "[RRN_MASKED]", {"rrn"}},
      {"151130-8234565", "[RRN_MASKED]", {"rrn"}},
      {"200430-4234566", "[RRN_MASKED]", {"rrn"}},
      {"200431-4234560", "200431-4234560", NONE},
      {"901301-1234567", "901301-1234567", NONE},
      {"900001-1234567", "900001-1234567", NONE},
      {"900100-1234567", "900100-1234567", NONE},
      // Leap days by the century of the gender digit: 2000 and 2004 have one,
      // 1900 and 2005 none.
      {"000229-3234564", "[RRN_MASKED]", {"rrn"}},
      {"040229-3234563", "[RRN_MASKED]", {"rrn"}},
      {"000229-1234569", "000229-1234569", NONE},
      {"050229-3234561", "050229-3234561", NONE},
      // 9 and 0 give no century, and the shape takes neither.
      {"900101-9234567", "900101-9234567", NONE},
      {"900101-0234567", "900101-0234567", NONE},
      // A 법인등록번호 has the same shape; it is masked, not withheld.
      {"법인등록번호 110111-1234565", "법인등록번호 [RRN_MASKED]", {"rrn"}},
      // Each half a whole line: two table cells, blanks around them allowed.
      {"주민등록번호\n900101\n1234567\n주소", "주민등록번호\n[RRN_MASKED]\n주소", {"rrn"}},
      {"  900101 \r\n\t1234567  ", "  [RRN_MASKED]  ", {"rrn"}},
      // Across a line break inside running text it stays; with a right check
      // digit it is withheld all the same.
      {"신청인 900101\n1234567", "신청인 900101\n1234567", NONE},
      {"900101\n1234567 홍길동", "900101\n1234567 홍길동", NONE},
      {"신청인 900101\n1234568 홍길동", WITHHELD, {"resident_id"}},
      {"신청인 900101-\n1234568", WITHHELD, {"resident_id"}},
      {"900101 홍길동\n1234567", "900101 홍길동\n1234567", NONE},
  });
}

TEST(SanitizeForAi, MasksPhoneNumbersEmailAddressesAndBirthDatesWrittenOtherWays) {
  expect_cases({
      {"전화 (02) 123-4567", "전화 [PHONE_MASKED]", {"phone"}},
      {"(02)123-4567", "[PHONE_MASKED]", {"phone"}},
      {"T. 061)750-1234", "T. [PHONE_MASKED]", {"phone"}},
      {"( 031 ) 1234 5678", "[PHONE_MASKED]", {"phone"}},
      {"(010) 1234-5678", "[PHONE_MASKED]", {"phone"}},
      {"+82-10-1234-5678", "[PHONE_MASKED]", {"phone"}},
      {"+82 10 1234 5678", "[PHONE_MASKED]", {"phone"}},
      {"+821012345678", "[PHONE_MASKED]", {"phone"}},
      {"+82-2-123-4567", "[PHONE_MASKED]", {"phone"}},
      {"+82 (0)10-1234-5678", "[PHONE_MASKED]", {"phone"}},
      {"+82-010-1234-5678", "[PHONE_MASKED]", {"phone"}},
      {"+82-31-123-4567", "[PHONE_MASKED]", {"phone"}},
      {"010\u20131234\u20135678", "[PHONE_MASKED]", {"phone"}},
      {"（０２）１２３－４５６７", "[PHONE_MASKED]", {"phone"}},
      {"010\u00A01234\u00A05678", "[PHONE_MASKED]", {"phone"}},
      {"061\u2024750\u20241234", "[PHONE_MASKED]", {"phone"}},
      {"hong@학교.한국", "[EMAIL_MASKED]", {"email"}},
      {"문의 hong @ school.go.kr 로", "문의 [EMAIL_MASKED] 로", {"email"}},
      {"hong@ school.go.kr", "[EMAIL_MASKED]", {"email"}},
      {"hong\uFF20school.go.kr", "[EMAIL_MASKED]", {"email"}},
      {"ｈｏｎｇ＠ｓｃｈｏｏｌ．ｋｒ", "[EMAIL_MASKED]", {"email"}},
      {"hong\u200B@school.go.kr", "[EMAIL_MASKED]", {"email"}},
      {"2010년 3월 15일생", "[BIRTH_MASKED]", {"birth"}},
      {"홍길동(10년 3월 15일생)", "홍길동([BIRTH_MASKED])", {"birth"}},
      {"홍길동(2010. 3. 15.생)", "홍길동([BIRTH_MASKED])", {"birth"}},
      {"2010.03.15생, 2010-03-15생", "[BIRTH_MASKED], [BIRTH_MASKED]", {"birth"}},
      {"2010년 3월 15일 출생", "[BIRTH_MASKED]", {"birth"}},
      {"２０１０년 ３월 １５일생", "[BIRTH_MASKED]", {"birth"}},
      {"생년월일: 2010년 3월 15일생", "[BIRTHDATE_MASKED]생", {"birthdate"}},
      {"계좌 110\u2013123\u2013456789", "[ACCOUNT_MASKED]", {"account"}},
      {"계좌번호：１１０-１２３-４５６７８９", "[ACCOUNT_MASKED]", {"account"}},
      {"학번\uFF1A２０２３\u200B１２３４", "[STUDENT_ID_MASKED]", {"student_id"}},
      {"Ｃ：＼Users\\a.hwp\n다음 줄", "[PATH_MASKED]\n다음 줄", {"path"}},
  });
}

// What a 공문 holds around its numbers, and what only looks like an identifier.
TEST(SanitizeForAi, LeavesOrdinaryDocumentTextAlone) {
  const std::string unchanged[] = {
      "교육지원과-12345",
      "운영지원과-1234(2024. 3. 5.)",
      "도로과-9012호(2026. 2. 20.)",
      "민원접수-96(2023.1.5)호",
      "고용노동부고시 제2026 \u2013 219호",
      "고용노동부 고시 제2026\u2013218호",
      "강남세움복지관 공고 제 2024-08호",
      "시행일 2027. 1. 4.",
      "2024.   12.   13.",
      "입찰서 제출 기간 : 2024. 12. 13(수) 10:10 ~ 2024. 12. 20(금) 17:00",
      "'26.7.8.(수) 까지 회신",
      "문서번호 2027-1234567 참조, 접수 20270305-1234567",
      "예산 1,234,567원 (부가세 123,456원)",
      "우 04098 서울특별시 마포구",
      "2024. 3. 15. 생활지도 협의회",
      "2024년 3월 15일 생활안전교육",
      "2024년 3월 15일 학생 생활 지도",
      "10~20명, 1~3학년, 09:00~12:00",
      "ㅡ 다음 ㅡ",
      "(1) 123-4567 항목",
      "(2024) 1234-5678",
      "농협 110-123-456789 (계좌는 붙임 참조)",
      "① 신청서 1부. ② 동의서 1부.",
      "면적 85㎡, 12㎜",
      "㈜한국교육",
      "회의 @ 본관 3층",
  };
  for (const std::string& text : unchanged) {
    FilterResult r = sanitize_for_ai(text);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.reasons, NONE) << "input: " << text;
  }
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
  const char* labels[] = {"rrn", "email", "phone", "path", "account", "student_id", "birthdate", "birth"};
  const char* replacements[] = {"[RRN_MASKED]",        "[EMAIL_MASKED]",     "[PHONE_MASKED]",
                                "[PATH_MASKED]",       "[ACCOUNT_MASKED]",   "[STUDENT_ID_MASKED]",
                                "[BIRTHDATE_MASKED]",  "[BIRTH_MASKED]"};
  ASSERT_EQ(MASK_PATTERNS.size(), 8u);
  for (std::size_t i = 0; i < MASK_PATTERNS.size(); ++i) {
    EXPECT_EQ(MASK_PATTERNS[i].label, labels[i]);
    EXPECT_EQ(MASK_PATTERNS[i].replacement, replacements[i]);
  }
}

}  // namespace
}  // namespace dashboard::privacy
