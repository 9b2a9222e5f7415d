// The one form of every text: NFC with archaic Hangul kept as jamo, Hancom's
// private-use letters, controls and line ends, and the lines themselves.
#include "extract/normalize.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace dashboard::extract {
namespace {

TEST(NormalizeText, GivesOneFormForEveryText) {
  const struct {
    const char* what;
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x80" followed directly by "a" would be read as one longer escape.
    std::string raw;
    // Modern jamo compose by arithmetic: lead 18, vowel 0 and tail 4 give 0xAC00 + (18 * 21 + 0) *
    // 28 + 4 = 0xD55C, "한". In the invalid case the encoded surrogate ED A0 80 yields three
    // replacement characters, one for each byte.
    std::string text;
  } cases[] = {
      {"modern jamo compose", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "한"},
      {"archaic jamo stay", "\xE1\x84\x92\xE1\x86\x9E\xE1\x86\xAB", "\xE1\x84\x92\xE1\x86\x9E\xE1\x86\xAB"},
      {"decomposed accents compose", "e\xCC\x81", "\xC3\xA9"},
      {"Hancom's logo letter", "\xEF\x94\xBA\xEA\xB8\x80", "한글"},
      {"other private use dropped", "\xEF\x80\x80" "a\xF3\xB0\x8B\xBC b\xEE\x80\x80", "a b"},
      {"line ends", "a\r\nb\rc\fd\xE2\x80\xA8" "e", "a\nb\nc\nd\ne"},
      {"controls dropped, tab kept", "a\x01\x07\tb\x7F\xC2\x85" "c\xEF\xBB\xBF", "a\tb\nc"},
      {"trailing blanks trimmed, leading kept", "  가  \t\n나\xC2\xA0\xE3\x80\x80", "  가\n나"},
      {"blank runs become one", "\n\n가\n\n\n \t\n나\n\n", "가\n\n나"},
      {"invalid bytes replaced", "a\xFF" "b\xED\xA0\x80", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"only blanks", " \n\t\n", ""},
  };
  for (const auto& c : cases) {
    std::string out = normalize_text(c.raw);
    EXPECT_EQ(out, c.text) << c.what;
    EXPECT_TRUE(common::is_valid_utf8(out)) << c.what;
    // Normalizing must be idempotent, so text that has already been through it can go through
    // again unchanged.
    EXPECT_EQ(normalize_text(out), out) << c.what << " (twice)";
  }
}

TEST(CountLetters, CountsLettersOfAnyScriptOnly) {
  EXPECT_EQ(count_letters("여기에 입력"), 5u);
  EXPECT_EQ(count_letters("- 12 - : \xEF\xBF\xBD"), 0u);
  // Five letters in eleven bytes, from Latin, Hangul, Han and Cyrillic: the count is of
  // characters, not bytes.
  EXPECT_EQ(count_letters("Aé한漢\xD0\x96"), 5u);
  EXPECT_EQ(count_letters("\xFF\xFE"), 0u);
  EXPECT_EQ(count_letters("가나다라", 2), 2u);  // stops once it has enough
}

}  // namespace
}  // namespace dashboard::extract
