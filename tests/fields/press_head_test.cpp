// A 보도자료's head: the release date from the 배포 cell, else the 보도시점's
// date without its time; the head's lines, which the deadlines never read.
#include "fields/press_head.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

// Joins the value and the line it was read from, so that one comparison checks both; "-" stands
// for no date read.
std::string release_of(const std::string& text) {
  Lines lines(text);
  std::optional<Found> f = release_date(lines, find_layout(lines));
  return f ? f->value + " <" + f->line + ">" : "-";
}

// The 배포 cell wins although it stands below the 보도시점. The time and a "(조간)" leave the value but
// stay in the source line. In the last case a 배포 cell without a 보도자료 heading gives no date.
TEST(PressHead, TheReleaseDate) {
  static const struct {
    const char* text;
    const char* date;
  } cases[] = {
      {"보도자료\n\n헤드라인\n보도시점\n2024. 6. 21.(금) 11:00\n배포\n2024. 6. 21.(금) 09:00",
       "2024. 6. 21.(금) <배포 2024. 6. 21.(금) 09:00>"},
      {"보도자료\n보도일시 2024. 6. 20.(목) 12:00\n헤드라인", "2024. 6. 20.(목) <보도일시 2024. 6. 20.(목) 12:00>"},
      {"보도참고자료\n보도시점\n(조간) 2024. 6. 21.(금)\n헤드라인", "2024. 6. 21.(금) <보도시점 (조간) 2024. 6. 21.(금)>"},
      {"보도자료\n보도시점\n즉시 보도 가능\n헤드라인", "-"},
      {"시행\n교무과-1\n배포\n2024. 6. 21.", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(release_of(c.text), c.date) << c.text;
}

TEST(PressHead, TheHeadsLinesAreItsCellsAndTheirValues) {
  Lines lines("교육부\n보도자료\n\n헤드라인\n보도시점\n2024. 6. 21.(금) 11:00\n배포일시 2024. 6. 21.(금) 09:00\n"
              "각 시도는 2024. 7. 1.까지 제출하여야 한다.");
  std::vector<std::size_t> head = press_head_lines(lines, find_layout(lines));
  EXPECT_EQ(head, (std::vector<std::size_t>{1, 4, 5, 6}));
  Lines plain("제목 요청\n배포\n2024. 6. 21.");
  EXPECT_TRUE(press_head_lines(plain, find_layout(plain)).empty());
  EXPECT_TRUE(is_press_head_cell("보도일시 2026. 3. 5.(목) 12:00 이후"));
  EXPECT_FALSE(is_press_head_cell("보도자료"));
  // The label must end where its word does: "배포된" only begins like one.
  EXPECT_FALSE(is_press_head_cell("배포된 자료를 참고"));
}

}  // namespace
}  // namespace dashboard::fields
