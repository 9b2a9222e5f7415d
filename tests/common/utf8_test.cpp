// Unicode helpers: validation and lower-casing, whose fast paths must agree with
// the decoder and with ICU on every code point, plus replacement, white space and digits.
#include "common/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <random>

namespace dashboard::common {
namespace {

TEST(IsValidUtf8, AgreesWithTheDecoder) {
  static const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ascii", "plain text, long enough for a word", true},
      {"two bytes", "\xC3\xA9", true},
      {"three bytes", "\xED\x95\x9C\xEA\xB8\x80", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"largest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone continuation", "\x80", false},
      {"overlong two", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"overlong four", "\xF0\x80\x80\xAF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF", "\xFF", false},
      {"truncated three", "\xED\x95", false},
      {"truncated four", "\xF0\x9F\x98", false},
      {"bad continuation", "\xE0\xA0\x41", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
    // The same sequence after a run of ASCII and before one.
    std::string framed = "0123456789abcdef" + c.bytes + "0123456789abcdef";
    EXPECT_EQ(is_valid_utf8(framed), c.valid) << c.name << " (framed)";
    // The verdict matches what replacing invalid bytes does.
    EXPECT_EQ(make_valid_utf8(framed) == framed, c.valid) << c.name;
  }
}

TEST(IsValidUtf8, AgreesWithTheDecoderOnRandomMixtures) {
  // The check runs sixteen bytes at a time; every kind of sequence must be
  // judged alike at every place in those blocks.
  const std::vector<std::string> pieces = {"a", " ", "가", "힣", "\xE1\x80\x80", "\xEF\xBF\xBF", "\xE0\xA0\x80",
                                           "\xED\x9F\xBF", "\xC2\xB7", "\xF0\x9F\x98\x80", "\xE0\x80\xAF",
                                           "\xED\xA0\x80", "\xC0\xAF", "\xFF", "\x80", "\xEA\xB0", "\xF4\x90\x80\x80"};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t n = random() % 40;
    for (std::size_t i = 0; i < n; ++i) text += random() % 6 == 0 ? pieces[random() % pieces.size()] : pieces[random() % 4];
    // Decoding replaces each invalid byte, so only valid text comes back unchanged.
    bool decoded_unchanged = from_u32(to_u32(text)) == text;
    ASSERT_EQ(is_valid_utf8(text), decoded_unchanged) << ::testing::PrintToString(text);
  }
}

std::string icu_lower(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

TEST(ToLower, MatchesIcuForEveryCodePoint) {
  // Blocks of consecutive code points, each after a capital letter and before
  // a small one, so that context-dependent mappings see neighbours.
  for (char32_t first = 1; first <= 0x10FFFF; first += 4096) {
    std::u32string block;
    for (char32_t cp = first; cp < first + 4096 && cp <= 0x10FFFF; ++cp) {
      // Surrogates are no characters; the two that need the whole-string
      // mapping would send the block down that path (the table covers them).
      if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x130 || cp == 0x3A3) continue;
      block += U'A';
      block += cp;
      block += U'b';
    }
    std::string text = from_u32(block);
    ASSERT_EQ(to_lower(text), icu_lower(text)) << "block from U+" << std::hex << static_cast<unsigned>(first);
  }
}

TEST(ToLower, Table) {
  static const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"ABC xyz 123", "abc xyz 123"},
      {"한빛초등학교 ÀÉ", "한빛초등학교 àé"},
      {"İstanbul", "i\xCC\x87stanbul"},
      {"ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
      {"AB\xFF", "ab\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(Utf8, InvalidSequencesAreReplacedOneByteAtATime) {
  struct {
    std::string input, expected;
    bool valid;
  } cases[] = {
      {"공문", "공문", true},
      {"a\xffz", "a\xEF\xBF\xBDz", false},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // an encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // an overlong form
      {"\xEA\xB3", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // cut off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.input;
    EXPECT_EQ(make_valid_utf8(c.input), c.expected) << c.input;
  }
}

TEST(Utf8, PrintableTextEscapesEveryControlCharacter) {
  struct {
    std::string input, expected;
  } cases[] = {
      {"공문 (1).hwp", "공문 (1).hwp"},
      // A name that clears the screen, moves the cursor or forges a line of its own.
      {"\x1b[2J\x1b[H안내.hwp", "\\x1b[2J\\x1b[H안내.hwp"},
      {"a.hwp\n12:00:00  가짜.hwp  요약 완료", "a.hwp\\x0a12:00:00  가짜.hwp  요약 완료"},
      {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
      {std::string("a\0b", 3), "a\\x00b"},
      // C1 controls (CSI U+009B is an escape sequence on its own) and bad bytes.
      {"\u009b2J\u0085", "\\u009b2J\\u0085"},
      {"\xff\x9b", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Neither the no-break space nor the line separator is a control character.
      {"\u00a0\u2028", "\u00a0\u2028"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable_text(c.input), c.expected) << c.input;
}

TEST(Utf8, LowerCasingIsFullUnicode) {
  EXPECT_EQ(to_lower("ABC 공문 ÄÖ"), "abc 공문 äö");
  EXPECT_EQ(to_lower("İ"), "i\xCC\x87");  // full mapping, two code points
  EXPECT_EQ(to_lower("ＡＢ"), "ａｂ");
}

TEST(Utf8, TrimAndSplitUseUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\u3000 공문\t\n"), "공문");
  EXPECT_EQ(trim("\u00a0\u2003x y\u2028"), "x y");
  EXPECT_EQ(trim(" \u3000 "), "");
  EXPECT_EQ(split_on_space("신청서\u3000공문  a\x1f" "b"), (std::vector<std::string>{"신청서", "공문", "a", "b"}));
  EXPECT_TRUE(split_on_space(" \u3000\t").empty());
}

TEST(Utf8, CountsAndCutsByCodePoints) {
  EXPECT_EQ(count_code_points("공문"), 2u);
  EXPECT_EQ(count_code_points("a\xff" "b"), 3u);
  EXPECT_EQ(take_code_points("가나다라", 2), "가나");
  EXPECT_EQ(take_code_points("가", 5), "가");
}

TEST(Utf8, DecimalIntegersAcceptDigitsOfAnyScript) {
  struct {
    std::string input;
    std::optional<long long> expected;
  } cases[] = {
      {"8787", 8787}, {" 42 ", 42}, {"+7", 7}, {"-3", -3}, {"０９", 9}, {"٣", 3},
      {"", std::nullopt}, {"4096.0", std::nullopt}, {"1e3", std::nullopt}, {"12a", std::nullopt},
      {"- 1", std::nullopt}, {"99999999999999999999", std::nullopt}, {"Ⅻ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_int(c.input), c.expected) << c.input;
}

TEST(Utf8, DecimalNumbersAllowFractions) {
  struct {
    std::string input;
    std::optional<double> expected;
  } cases[] = {
      {"120", 120.0}, {"90.5", 90.5}, {" .5 ", 0.5}, {"1e2", 100.0}, {"abc", std::nullopt}, {"", std::nullopt},
      {"0x10", std::nullopt}, {"inf", std::nullopt}, {"1.", 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_number(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace dashboard::common
