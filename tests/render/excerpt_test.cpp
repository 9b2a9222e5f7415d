// The excerpt of a 본문: where it starts (after the 제목 line, its value on the
// next line when the label stands alone, or at the first line), how it is cut
// (at a character, with a mark), and texts that are long, odd or empty.
#include "render/excerpt.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

std::string lines(std::initializer_list<std::string_view> parts, std::string_view end = "\n") {
  std::string text;
  for (std::string_view part : parts) {
    text += part;
    text += end;
  }
  return text;
}

TEST(BodyExcerpt, StartsAfterTheTitle) {
  static const struct {
    const char* name;
    std::string detail;
    std::string excerpt;
  } cases[] = {
      {"title and value on one line", lines({"서울특별시교육청", "수신 각 초등학교장", "(경유)", "제목 현장체험학습 안내",
                                             "1. 관련: 교무-1", "2. 안내합니다."}),
       "1. 관련: 교무-1\n2. 안내합니다."},
      {"label alone, value in the next cell", lines({"수신", "각 초등학교장", "제목", "", "현장체험학습 안내", "1. 안내합니다."}),
       "1. 안내합니다."},
      {"label with a colon", lines({"제목:", "현장체험학습 안내", "본문"}), "본문"},
      {"colon and value", lines({"제목 : 현장체험학습 안내", "본문"}), "본문"},
      {"spaced label", lines({"제  목  현장체험학습 안내", "본문"}), "본문"},
      {"full-width colon", lines({"제목：안내", "본문"}), "본문"},
      {"no title: the first lines", lines({"  보도자료  ", "", "보도 일시 2026. 6. 25."}), "보도자료\n보도 일시 2026. 6. 25."},
      {"a word that begins like the label", lines({"제목록 정리", "본문"}), "제목록 정리\n본문"},
      {"carriage returns and blanks", lines({"\t제목 안내", "　첫 줄　", "둘째 줄"}, "\r\n"), "첫 줄\n둘째 줄"},
      {"nothing after the title", lines({"수신 각 학교", "제목 안내"}), ""},
      {"empty", "", ""},
      {"blank lines only", "\n \n\t\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(body_excerpt(c.detail), c.excerpt) << c.name;
}

// A 제목 far below the head is a form's column, not the document's title.
TEST(BodyExcerpt, OnlyATitleInTheHeadCounts) {
  std::string head;
  for (int i = 1; i <= 45; ++i) head += "줄 " + std::to_string(i) + "\n";
  EXPECT_TRUE(body_excerpt(head + "제목\n값\n").starts_with("줄 1\n줄 2\n"));
  std::string near = "줄 1\n제목 안내\n본문\n";
  EXPECT_EQ(body_excerpt(near), "본문");
}

TEST(BodyExcerpt, CutAtACharacterWithAMark) {
  std::string long_line;
  for (int i = 0; i < 400; ++i) long_line += "가";
  std::string excerpt = body_excerpt("제목 안내\n" + long_line + "\n다음 줄");
  EXPECT_EQ(common::count_code_points(excerpt), EXCERPT_CHARS + 1);
  EXPECT_TRUE(excerpt.ends_with("가…"));
  EXPECT_TRUE(common::is_valid_utf8(excerpt));

  // Lines add up to the limit; a line that would pass it is cut, the rest left out.
  std::string text = "제목 안내\n";
  for (int i = 0; i < 40; ++i) text += "0123456789\n";
  excerpt = body_excerpt(text);
  EXPECT_TRUE(excerpt.ends_with("0123456789…")) << excerpt;
  EXPECT_EQ(excerpt.size(), 30 * 11 - 1 + std::string("…").size());

  // Exactly the limit with nothing after it needs no mark.
  EXPECT_EQ(body_excerpt(long_line.substr(0, 300 * 3)), long_line.substr(0, 300 * 3));
}

// A text without line breaks is read only as far as the excerpt reaches, and a
// character is never cut in two; bad bytes stay for the page's escaping.
TEST(BodyExcerpt, LongAndOddTexts) {
  std::string one_line(2'000'000, 'x');
  std::string excerpt = body_excerpt(one_line);
  EXPECT_EQ(excerpt, std::string(EXCERPT_CHARS, 'x') + "…");

  std::string wide;
  for (int i = 0; i < 2000; ++i) wide += "😀";
  excerpt = body_excerpt(wide);
  EXPECT_TRUE(common::is_valid_utf8(excerpt));
  EXPECT_EQ(common::count_code_points(excerpt), EXCERPT_CHARS + 1);

  EXPECT_EQ(body_excerpt("제목 \xff\n본문 \xfe 끝"), "본문 \xfe 끝");
}

}  // namespace
}  // namespace dashboard::render
