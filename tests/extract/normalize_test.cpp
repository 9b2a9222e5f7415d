// The one form of every text: NFC with archaic Hangul kept as jamo, Hancom's
// private-use letters, controls and line ends, and the lines themselves; and
// the memory and characters that NFC adds, held and counted.
#include "extract/normalize.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

TEST(NormalizeText, GivesOneFormForEveryText) {
  const struct {
    const char* what;
    std::string raw;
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
      {"invalid bytes after what was already cleaned", "\xEF\x94\xBA\r\n\x01" "b\xC0\xAF" "c\r\n" "d\xEF\x94\xBA",
       "한\nb\xEF\xBF\xBD\xEF\xBF\xBD" "c\nd한"},
      {"only blanks", " \n\t\n", ""},
  };
  for (const auto& c : cases) {
    std::string out = normalize_text(c.raw);
    EXPECT_EQ(out, c.text) << c.what;
    EXPECT_TRUE(common::is_valid_utf8(out)) << c.what;
    EXPECT_EQ(normalize_text(out), out) << c.what << " (twice)";
  }
}

// NFC may make a text longer: U+1D160 becomes three code points of four
// bytes. Its copy is held before it is made and the characters it adds are
// counted, so neither passes its limit.
TEST(NormalizeHeld, WhatNfcAddsIsHeldAndCounted) {
  std::string expanding;
  for (int i = 0; i < 1000; ++i) expanding += "\xF0\x9D\x85\xA0";
  const std::string normal = normalize_text(expanding);
  ASSERT_EQ(normal.size(), 12'000u);
  const struct {
    const char* what;
    std::size_t max_chars;
    std::uint64_t max_held;
    const char* reason;  // empty: read
  } cases[] = {
      {"within both", 3000, 1 << 20, ""},
      {"the added characters pass the limit", 2999, 1 << 20, "문서의 글자가 너무 많습니다"},
      {"the copy does not fit beside the text", 3000, 15'000, "문서를 읽는 데 메모리가 너무 많이 필요합니다"},
  };
  for (const auto& c : cases) {
    Limits limits;
    limits.max_output_chars = c.max_chars;
    limits.max_held_bytes = c.max_held;
    Budget budget(limits);
    budget.add_output(1000);  // what the reader counted as it read
    std::string text = expanding;
    Hold hold(budget, text.capacity());
    try {
      normalize_held(text, hold);
      EXPECT_EQ(c.reason, std::string()) << c.what;
      EXPECT_EQ(text, normal) << c.what;
      EXPECT_EQ(hold.bytes(), text.capacity()) << c.what;
      EXPECT_EQ(budget.held(), text.capacity()) << c.what << ": the old text is given back";
    } catch (const Failure& f) {
      EXPECT_EQ(f.reason.rfind(c.reason, 0), 0u) << c.what << ": " << f.reason;
      EXPECT_NE(std::string(c.reason), "") << c.what << ": " << f.reason;
    }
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
