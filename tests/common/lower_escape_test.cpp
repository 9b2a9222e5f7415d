// Lower-casing and escaping in one pass must give exactly what lower-casing and
// then escaping give: for every code point, for the characters that send the
// text down the whole-text path, and for mixtures that put every kind of
// character at every place of the sixteen-byte blocks that are checked at once.
#include "common/lower_escape.hpp"

#include <gtest/gtest.h>

#include <random>

#include "common/html.hpp"
#include "common/utf8.hpp"

namespace dashboard::common {
namespace {

std::string reference(std::string_view text, LineFeeds line_feeds) {
  std::string lowered = to_lower(text);
  if (line_feeds == LineFeeds::as_blanks) {
    for (char& c : lowered) {
      if (c == '\n') c = ' ';
    }
  }
  return escape_html(lowered);
}

std::string fused(std::string_view text, LineFeeds line_feeds, const std::string& before = "") {
  std::string out = before;
  append_lower_escaped(out, text, line_feeds);
  return out;
}

TEST(AppendLowerEscaped, EveryCodePointBetweenNeighbours) {
  // Blocks of consecutive code points, each between a capital letter and a
  // markup character, so that each stands at every offset of the blocks.
  for (char32_t first = 1; first <= 0x10FFFF; first += 2048) {
    std::u32string block;
    for (char32_t cp = first; cp < first + 2048 && cp <= 0x10FFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      block += U'A';
      block += cp;
      block += (cp % 3 == 0) ? U'<' : (cp % 3 == 1 ? U'\n' : U'\uAC00');
    }
    std::string text = from_u32(block);
    for (LineFeeds mode : {LineFeeds::keep, LineFeeds::as_blanks}) {
      ASSERT_EQ(fused(text, mode), reference(text, mode)) << "block from U+" << std::hex << static_cast<unsigned>(first);
    }
  }
}

TEST(AppendLowerEscaped, EveryCodePointInsideCaselessText) {
  // Each code point after a run of Hangul long enough that the blocks checked
  // at once reach it, the run's length varying so that it stands at every
  // place of a block. U+0130 and the capital sigma would send the whole text
  // the way of to_lower; the table covers them.
  for (char32_t first = 0; first <= 0x10FFFF; first += 4096) {
    std::u32string block;
    for (char32_t cp = first; cp < first + 4096 && cp <= 0x10FFFF; ++cp) {
      if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x130 || cp == 0x3A3) continue;
      block.append(11 + cp % 13, U'\uD55C');
      block += cp;
    }
    block.append(12, U'\uAE00');
    std::string text = from_u32(block);
    for (LineFeeds mode : {LineFeeds::keep, LineFeeds::as_blanks}) {
      ASSERT_EQ(fused(text, mode), reference(text, mode)) << "block from U+" << std::hex << static_cast<unsigned>(first);
    }
  }
}

TEST(AppendLowerEscaped, Table) {
  static const struct {
    const char* name;
    std::string in;
    std::string out;  // with line feeds as blanks
  } cases[] = {
      {"empty", "", ""},
      {"ascii", "ABC xyz <b>&\"'\n", "abc xyz &lt;b&gt;&amp;&quot;&#x27; "},
      {"hangul and cjk", "한빛초등학교 教育 ＡＢ", "한빛초등학교 教育 ａｂ"},
      {"final sigma", "ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
      {"dotted capital I", "İstanbul", "i\xCC\x87stanbul"},
      {"invalid bytes", "AB\xFF<", "ab\xEF\xBF\xBD&lt;"},
      {"cut sequence at the end", "가나다라마바사아자차카타파하가나\xED\x95", "가나다라마바사아자차카타파하가나\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate after Hangul", "가나다라마바사아자\xED\xA0\x80", "가나다라마바사아자\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cased letters next to Hangul leads", "가\xEA\x99\x80나\xEA\x9C\xA2다라마바사아자차카", "가\xEA\x99\x81나\xEA\x9C\xA3다라마바사아자차카"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fused(c.in, LineFeeds::as_blanks), c.out) << c.name;
    EXPECT_EQ(fused(c.in, LineFeeds::as_blanks), reference(c.in, LineFeeds::as_blanks)) << c.name;
    // Appending keeps what was there, also when the whole text is redone.
    EXPECT_EQ(fused(c.in, LineFeeds::as_blanks, "<kept>"), "<kept>" + c.out) << c.name;
  }
}

TEST(AppendLowerEscaped, RandomMixturesAgreeWithLowerThenEscape) {
  // Pieces of every kind the fast check tells apart: caseless three-byte
  // characters at both ends of their ranges, three-byte characters with case
  // beside them, two- and four-byte characters, ASCII that changes and that
  // does not, and bytes that are no UTF-8.
  const std::vector<std::string> pieces = {
      "가", "힣", "\xEA\xB0\x80", "\xED\x9F\xBF", "\xED\x9E\xA3", "一", "\xE3\x80\x80", "\xE9\xBF\xBF", "\xEB\x80\x80",
      "\xEC\xBF\xBF", "\xEA\xAF\xBF", "Ꙁ", "Ⓐ", "Ω", "Ⅰ", "–", "※", "·", "À", "ß", "ẞ", "😀", "𐐀", "a", "Z", " ",
      "1", ".", "&", "<", ">", "\"", "'", "\n", "\r", "\t", "Σ", "İ", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82",
      "\x80", "\xF4\x90\x80\x80"};
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Mostly long caseless runs with a rare other piece, as real documents are.
    std::size_t n = random() % 48;
    for (std::size_t i = 0; i < n; ++i) {
      bool rare = random() % 4 == 0;
      text += rare ? pieces[random() % pieces.size()] : pieces[random() % 10];
    }
    for (LineFeeds mode : {LineFeeds::keep, LineFeeds::as_blanks}) {
      ASSERT_EQ(fused(text, mode), reference(text, mode)) << testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace dashboard::common
