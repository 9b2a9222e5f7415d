// Lines as the reader walks them: trimmed by Unicode white space, split at every
// line-end convention, the neighbours found within their window, and sources cut
// on a character's boundary.
#include "fields/text_lines.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace dashboard::fields {
namespace {

TEST(TextLines, TrimAndCompactReadUnicodeBlanks) {
  static const struct {
    const char* text;
    const char* trimmed;
    const char* compacted;
  } cases[] = {
      {"  제  목 \t", "제  목", "제목"},
      {"\u3000마 포 소 방 서 장\u00a0", "마 포 소 방 서 장", "마포소방서장"},
      {"\u2003\u2003", "", ""},
      {"", "", ""},
      // Bad bytes are no blank: they stay where they are.
      {"\xff 수신 \xfe", "\xff 수신 \xfe", "\xff수신\xfe"},
      {" \xe3\x80", "\xe3\x80", "\xe3\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_view(c.text), c.trimmed) << c.text;
    EXPECT_EQ(compact(c.text), c.compacted) << c.text;
  }
}

TEST(TextLines, SplitsAtEveryLineEndAndKeepsBlankLines) {
  Lines lines("시행\r\n교무과-1\r(\n\n 2026. 6. 24. \n)");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "시행");
  EXPECT_EQ(lines[1], "교무과-1");
  EXPECT_EQ(lines[2], "(");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "2026. 6. 24.");
  EXPECT_EQ(Lines("").size(), 1u);
  EXPECT_EQ(Lines("a\n").size(), 2u);
}

TEST(TextLines, NeighboursAreLookedForWithinTheirWindow) {
  Lines lines("수신\n\n\n\n각급학교장\n제목");
  EXPECT_EQ(lines.next_filled(0, 3), NONE);
  EXPECT_EQ(lines.next_filled(0, 4), 4u);
  EXPECT_EQ(lines.next_filled(5), NONE);
  EXPECT_EQ(lines.previous_filled(4, 3), NONE);
  EXPECT_EQ(lines.previous_filled(5), 4u);
  EXPECT_EQ(lines.previous_filled(0), NONE);
  EXPECT_EQ(lines.nth_filled(0), 0u);
  EXPECT_EQ(lines.nth_filled(1), 4u);
  EXPECT_EQ(lines.nth_filled(3), lines.size());
}

TEST(TextLines, SourcesAreCutOnACharactersBoundary) {
  std::string long_line;
  for (int i = 0; i < 400; ++i) long_line += "가";
  std::string cut = source_text(long_line);
  EXPECT_EQ(common::count_code_points(cut), MAX_SOURCE_CHARS);
  EXPECT_TRUE(common::is_valid_utf8(cut));
  EXPECT_EQ(joined_source("시행", "교무과-1"), "시행 교무과-1");
  EXPECT_EQ(common::count_code_points(joined_source("시행", long_line)), MAX_SOURCE_CHARS);
}

}  // namespace
}  // namespace dashboard::fields
