// The normalised view: what each kind of character reads as, and that every
// view byte maps back to whole characters of the original, so a mask replaces
// exactly what a pattern found.
#include "privacy/normalized_view.hpp"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "common/utf8.hpp"

namespace dashboard::privacy {
namespace {

TEST(NormalizedView, ReadsEachCharacterByItsPlainForm) {
  static const struct {
    const char* name;
    std::string original;
    std::string view;
  } cases[] = {
      {"full-width digits", "１２３", "123"},
      {"Arabic-Indic digits", "\u0660\u0669", "09"},
      {"mathematical digit", "𝟗", "9"},
      {"full-width letters and signs", "ｈｏｎｇ＠ｓｃｈｏｏｌ．ｋｒ：（）＼", "hong@school.kr:()\\"},
      {"no-break space", "a\u00A0b", "a b"},
      {"ideographic space", "a\u3000b", "a b"},
      {"en space and narrow no-break space", "a\u2002b\u202Fc", "a b c"},
      {"dashes", "\u2010\u2011\u2012\u2013\u2014\u2015\u2212\uFE63\uFF0D\uFE58", "----------"},
      {"one dot leader", "061\u2024750", "061.750"},
      {"full-width tilde", "\uFF5E", "~"},
      {"parenthesised Hangul", "㈜", "(주)"},
      {"ligature", "\uFB01", "fi"},
      {"zero-width characters", "a\u200B\u200C\u200D\u2060\uFEFFb", "ab"},
      {"soft hyphen and bidi marks", "a\u00AD\u200E\u200F\u202A\u202Cb", "ab"},
      {"Hangul fillers", "a\u3164\uFFA0\u115Fb", "ab"},
      {"variation selector", "a\uFE0Fb", "ab"},
  };
  for (const auto& c : cases) {
    NormalizedView view = normalized_view(c.original);
    EXPECT_EQ(view.text, c.view) << c.name;
    EXPECT_FALSE(view.changed.empty()) << c.name;
  }
}

TEST(NormalizedView, LeavesWhatNoPatternShouldReadOtherwise) {
  static const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"ASCII", "Call 010-1234-5678 ~ a.b@c.kr\t(02) C:\\x"},
      {"Hangul syllables and ideographs", "공문 처리 一二 漢字"},
      // A digit made from a character that is none would join the number beside it.
      {"circled, parenthesised and full-stop digits", "①②⑩⑴⒈"},
      {"superscripts and fractions", "²³¹½"},
      {"units with digits", "㎡ ㏠"},
      // Letters as the keyboard types them, ㅡ among them.
      {"Hangul compatibility letters", "ㅋㅋ ㅡ ㆍ ㅇ"},
      {"line ends", "a\r\nb\nc\rd\u2028e\u2029f\u0085g"},
      {"symbols of documents", "△□○※「」·‧"},
      {"invalid UTF-8", "\xff\xfe 1\xc3 \xed\xa0\x80"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    NormalizedView view = normalized_view(c.text);
    EXPECT_EQ(view.text, c.text) << c.name;
    EXPECT_TRUE(view.changed.empty()) << c.name;
  }
}

TEST(NormalizedView, MapsEveryViewByteBackToWholeCharacters) {
  // a, full-width 1 (3 bytes → 1), zero-width space (3 → 0), ㈜ (3 → 5),
  // Hangul (3 → 3), no-break space (2 → 1), b.
  const std::string original = "a１\u200B㈜한\u00A0b";
  NormalizedView view = normalized_view(original);
  ASSERT_EQ(view.text, "a1(주)한 b");
  static const struct {
    std::size_t begin, end;  // in the view
    std::string original;
  } cases[] = {
      {0, 1, "a"},
      {1, 2, "１"},
      {0, 2, "a１"},
      // The zero-width space between two characters of a span is part of it;
      // before the span's first character it is not.
      {1, 3, "１\u200B㈜"},
      {2, 3, "㈜"},
      // A byte inside an expansion stands for the whole character.
      {3, 6, "㈜"},
      {6, 7, "㈜"},
      {7, 10, "한"},
      {5, 10, "㈜한"},
      {10, 11, "\u00A0"},
      {11, 12, "b"},
      {0, 12, original},
  };
  for (const auto& c : cases) {
    auto [begin, end] = original_span(view, c.begin, c.end);
    EXPECT_EQ(original.substr(begin, end - begin), c.original) << "view bytes " << c.begin << " to " << c.end;
  }
}

TEST(NormalizedView, KeepsOneRunForALongStretchOfChangedCharacters) {
  std::string original = "번호 ";
  for (int i = 0; i < 100000; ++i) original += "９";
  original += " 끝";
  NormalizedView view = normalized_view(original);
  EXPECT_EQ(view.text, "번호 " + std::string(100000, '9') + " 끝");
  EXPECT_EQ(view.changed.size(), 1u);
  auto [begin, end] = original_span(view, 7 + 5000, 7 + 5002);
  EXPECT_EQ(original.substr(begin, end - begin), "９９");
}

// The view skips the lookups for the characters documents hold most; on every
// code point it must give what the rule gives through ICU itself.
TEST(NormalizedView, AgreesWithTheRuleOnEveryCodePoint) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto is_digit = [](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; };
  auto plain = [&](UChar32 c) -> std::u32string {
    if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFE63 || c == 0xFF0D) return U"-";
    if (is_digit(c)) return std::u32string(1, static_cast<char32_t>('0' + u_charDigitValue(c)));
    return std::u32string(1, static_cast<char32_t>(c));
  };
  auto rule = [&](UChar32 c) -> std::u32string {
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(c) == U_FORMAT_CHAR) return U"";
    if (is_digit(c)) return plain(c);
    if (c >= 0x3131 && c <= 0x318E) return plain(c);
    UErrorCode s = U_ZERO_ERROR;
    icu::UnicodeString form = nfkc->normalize(icu::UnicodeString(c), s);
    std::u32string out;
    for (int32_t i = 0; i < form.length();) {
      UChar32 each = form.char32At(i);
      if (is_digit(each)) return std::u32string(1, static_cast<char32_t>(c));
      out += plain(each);
      i += U16_LENGTH(each);
    }
    return out;
  };
  int mismatches = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string original = common::from_u32(std::u32string(1, static_cast<char32_t>(c)));
    const std::string expected = common::from_u32(rule(c));
    if (normalized_view(original).text != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << c << " reads as \"" << normalized_view(original).text << "\", not \""
                    << expected << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace dashboard::privacy
