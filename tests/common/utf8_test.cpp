// Unicode helpers: validity, replacement, case, white space, digits.
#include "common/utf8.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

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
