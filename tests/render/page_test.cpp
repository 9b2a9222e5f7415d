// Page assembly: the view month rule, the frame's order, the stats tiles and
// tab rows, the empty state and the embedded data.
#include "render/page.hpp"

#include <gtest/gtest.h>

#include "store/document_store.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::render {
namespace {

TEST(ViewMonth, ReadsYearAndMonthOrFallsBackToToday) {
  const common::Date today{2026, 12, 20};
  const ViewMonth now{2026, 12};
  struct {
    std::optional<std::string> input;
    ViewMonth expected;
  } cases[] = {
      {"2026-09", {2026, 9}},   {"2026-9", {2026, 9}},    {" 2026 - 09 ", {2026, 9}}, {"２０２６-０３", {2026, 3}},
      {"9999-11", {9999, 11}},  {"1-2", {1, 2}},          {std::nullopt, now},        {"2026-13", now},
      {"2026", now},            {"abc", now},             {"2026-09-01", now},        {"2026-0", now},
      {"0-5", now},             {"10000-01", now},        {"1-01", now},              {"9999-12", now},
      {"-2026-09", now},        {"2026--9", now},         {"", now},                  {"2026-1e1", now},
      {"\xff-\xfe", now},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_view_month(c.input, today), c.expected) << c.input.value_or("(none)");
  }
}

class PageTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  common::Settings settings = common::Settings::in_directory(dir.path());
  std::string page(const std::optional<std::string>& month = std::nullopt) {
    return render_page(settings, "tok", month);
  }
};


TEST_F(PageTest, EmptyDatabaseGivesTheFrameWithZeroCountsAndTheEmptyState) {
  std::string p = page();
  EXPECT_EQ(p.rfind("<!doctype html>", 0), 0u);
  const char* in_order[] = {
      "<html lang=\"ko\">", "<meta charset=\"utf-8\">", "<title>공문 처리 대시보드</title>",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">", "<style>", "<body>",
      "<div class=\"layout\">", "<aside class=\"side-panel\">", "<script id=\"scheduleData\" type=\"application/json\">[]</script>",
      "var initialStatusFingerprint=\"0:\";", "<div class=\"wrap\">", "<h1>공문 처리 대시보드</h1>",
      "<p class=\"sub\">papyrn이 변환·요약한 문서 목록입니다. (이 컴퓨터에서만 보이는 로컬 페이지)</p>",
      "<div class=\"stats\">", "<div class=\"n\">0</div><div class=\"l\">전체</div>",
      "<div class=\"n\">0</div><div class=\"l\">요약 완료</div>",
      "<div class=\"n\">0</div><div class=\"l\">개인정보 차단</div>",
      "<div class=\"n\">0</div><div class=\"l\">AI 실패</div>",
      "<button class=\"type-tab active\" onclick=\"setType('all', this)\">전체 (0)</button>",
      "<button class=\"type-tab\" onclick=\"setType('official', this)\">공문 (0)</button>",
      "<button class=\"type-tab\" onclick=\"setType('other', this)\">기타 자료 (0)</button>",
      "<button class=\"type-tab assignment-tab active\" onclick=\"setAssignmentFilter('all', this)\">전체</button>",
      "<button class=\"type-tab assignment-tab\" onclick=\"setAssignmentFilter('mine', this)\">내 업무 (0)</button>",
      "<button class=\"type-tab assignment-tab\" onclick=\"setAssignmentFilter('fyi', this)\">공람 (0)</button>",
      "<div class=\"toolbar\">",
      "<input id=\"search\" type=\"text\" placeholder=\"파일명 또는 요약 내용으로 검색...\" oninput=\"filterCards()\">",
      "<select id=\"sortField\" onchange=\"sortCards()\"><option value=\"processed\">처리일시</option><option "
      "value=\"receipt\">수신날짜</option></select>",
      "<button id=\"sortDir\" class=\"refresh\" onclick=\"toggleSortDir()\">내림차순 ▼</button>",
      "<button class=\"refresh\" onclick=\"location.reload()\">새로고침</button>", "<div id=\"cardList\">",
      "<div class=\"empty\">아직 처리된 문서가 없습니다. 감시 폴더에 HWP 파일을 넣으면 여기 나타납니다.</div>",
      "<aside class=\"side-panel chat-side\">", "<script>", "</body>", "</html>",
  };
  std::size_t last = 0;
  for (const char* needle : in_order) {
    std::size_t at = p.find(needle, last);
    ASSERT_NE(at, std::string::npos) << needle << " is missing or out of order";
    last = at;
  }
  EXPECT_EQ(p.find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(settings.GROUP_LINKS_CSV_PATH));
}

TEST_F(PageTest, TilesCountByStatusAndMissingKeysAreZero) {
  for (const char* s : {"ok", "ok", "ai_failed", "no_text", "disabled"}) store::record_document(settings.DB_PATH, {"f", s});
  std::string p = page();
  EXPECT_NE(p.find("<div class=\"n\">5</div><div class=\"l\">전체</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">2</div><div class=\"l\">요약 완료</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">0</div><div class=\"l\">개인정보 차단</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">1</div><div class=\"l\">AI 실패</div>"), std::string::npos);
  EXPECT_EQ(p.find("class=\"empty\""), std::string::npos);
}

TEST_F(PageTest, VariablesCarryTheViewMonthWithoutLeadingZeros) {
  std::string p = page("2026-09");
  EXPECT_NE(p.find("<script>var calYear=2026; var calMonth=9;var initialStatusFingerprint=\"0:\";</script>"),
            std::string::npos);
}

TEST_F(PageTest, UnreadableDatabaseFailsTheRender) {
  testing::write_text(settings.DB_PATH, std::string(4096, 'x'));
  EXPECT_THROW(page(), std::runtime_error);
}

}  // namespace
}  // namespace dashboard::render
