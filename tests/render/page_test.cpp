// Page assembly: the view month rule, the frame in document order, the stats
// tiles and the analysis backlog, one card per document set with real counters
// in the tab rows, deadline corrections, the schedule export on every call, and
// a page that survives hostile rows and files.
#include "render/page.hpp"

#include <gtest/gtest.h>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::render {
namespace {

using testing::read_text;
using testing::write_text;

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" is found twice in "aaa". The markup needles used below cannot overlap themselves, so
// for them the result is the plain number of appearances.
std::size_t occurrences(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// Each test gets a fresh fixture, so the database and the CSV files in one temporary directory are
// its own. Tests first put rows in with record() and annotations with the store functions, then
// build the page through render() or page() and look for markup in the returned string. Single
// documents are addressed as "__single__N", where N follows the order of the record() calls, so
// inserting another call before an existing one shifts the keys a test relies on.
class PageTest : public ::testing::Test {
 protected:
  // Without fields_json the row carries no analysed fields, which differs from passing text that
  // is not valid JSON. The default status "ok" keeps a row out of the backlog line and the list of
  // unread files, so tests about those pass their own status.
  void record(const std::string& filename, std::optional<std::string> fields_json = std::nullopt,
              const std::string& status = "ok", const std::string& summary = "요약") {
    store::NewDocument doc;
    doc.filename = filename;
    doc.status = status;
    doc.summary = summary;
    doc.fields_json = std::move(fields_json);
    store::record_document(settings.DB_PATH, doc);
  }
  // No month is passed, so the view month falls back to the current date. Tests using this helper
  // must not expect anything tied to a particular month; those that do call page() with a month.
  std::string render() { return render_page(settings, "token", std::nullopt); }
  std::string page(const std::optional<std::string>& month = std::nullopt) { return render_page(settings, "tok", month); }

  // Must stay declared before settings, whose initialiser calls dir.path(); members are
  // initialised in declaration order.
  testing::TempDir dir;
  common::Settings settings = common::Settings::in_directory(dir.path());
};

// Just the start of the message, enough to tell whether it is shown. The frame test further down
// compares the full sentence.
const char* const EMPTY_STATE = "<div class=\"empty\">아직 처리된 문서가 없습니다.";

TEST_F(PageTest, NoRowsShowsTheEmptyStateAndZeroCounters) {
  // A group links "file" that cannot be read proves that it is not read.
  std::filesystem::create_directories(settings.GROUP_LINKS_CSV_PATH);
  std::string page = render();
  EXPECT_TRUE(contains(page, EMPTY_STATE));
  EXPECT_EQ(occurrences(page, "<div class=\"card\""), 0u);
  EXPECT_TRUE(contains(page, "onclick=\"setType('all', this)\">전체 (0)</button>"));
  EXPECT_TRUE(contains(page, "onclick=\"setAssignmentFilter('all', this)\">전체</button>"));
  EXPECT_TRUE(contains(page, "onclick=\"setAssignmentFilter('fyi', this)\">공람 (0)</button>"));
  // The export is written with its header row even when there are no documents. The literal is
  // split after the byte order mark because a hex escape takes in every hex digit that follows,
  // and "da" of "date" would be read as part of \xBF.
  EXPECT_EQ(read_text(settings.SCHEDULE_CSV_PATH), "\xEF\xBB\xBF" "date,organization,filename,deadline_text,group_key\r\n");
}

// Five rows become three sets. The first two share the key 한빛초등학교-1782 through their filenames and
// linked.hwp joins them by its link, which gives one card with "+첨부 2". The third and fourth rows
// stay alone as __single__3 and __single__4. The type tabs therefore count 2 official sets, the
// 1782 set and the one with a document number, and 1 other; they count sets, not files.
TEST_F(PageTest, OneCardPerSetAndCountersInTheTabs) {
  record("(한빛초등학교-1782 (본문) 청) 안내.hwp", R"({"organization": "교육청"})");
  record("(한빛초등학교-1782 (첨부) 청) 서식.hwp");
  record("stray.hwp");
  record("numbered.hwp", R"({"document_number": "교무-3"})");
  record("linked.hwp");
  store::set_group_link(settings, "linked.hwp", "한빛초등학교-1782", "");
  store::set_card_assignment(settings, "한빛초등학교-1782", "mine");
  // The key belongs to stray.hwp, the third row recorded.
  store::set_card_assignment(settings, "__single__3", "fyi");
  store::append_feedback(settings, "첫 메모", "한빛초등학교-1782");
  store::append_feedback(settings, "둘째 메모", "한빛초등학교-1782");

  std::string page = render();
  EXPECT_FALSE(contains(page, EMPTY_STATE));
  EXPECT_EQ(occurrences(page, "<div class=\"card\""), 3u);
  EXPECT_TRUE(contains(page, "setType('all', this)\">전체 (3)</button>"));
  EXPECT_TRUE(contains(page, "setType('official', this)\">공문 (2)</button>"));
  EXPECT_TRUE(contains(page, "setType('other', this)\">기타 자료 (1)</button>"));
  EXPECT_TRUE(contains(page, "setAssignmentFilter('mine', this)\">내 업무 (1)</button>"));
  EXPECT_TRUE(contains(page, "setAssignmentFilter('fyi', this)\">공람 (1)</button>"));
  // Newest set first; cards are separated by one line break.
  EXPECT_LT(page.find("data-group=\"한빛초등학교-1782\""), page.find("data-group=\"__single__4\""));
  EXPECT_LT(page.find("data-group=\"__single__4\""), page.find("data-group=\"__single__3\""));
  EXPECT_TRUE(contains(page, "</div>\n<div class=\"card\""));
  EXPECT_TRUE(contains(page, "<span class=\"bundle-badge\">+첨부 2</span>"));
  // Notes on one card are shown latest first, the reverse of the order in which they were
  // appended.
  EXPECT_LT(page.find("둘째 메모"), page.find("첫 메모"));
}

TEST_F(PageTest, AnUnwritableScheduleExportStillGivesThePage) {
  record("a.hwp");
  // A directory standing at the file's path makes opening it for writing fail, without depending
  // on file permissions.
  std::filesystem::create_directories(settings.SCHEDULE_CSV_PATH);
  std::string page;
  ASSERT_NO_THROW(page = render());
  EXPECT_EQ(occurrences(page, "<div class=\"card\""), 1u);
}

// Unlike a failed export, a failure to read stored annotations is passed to the caller. A page
// built without them would show cards as if the user's statuses had not been set.
TEST_F(PageTest, AnUnreadableAnnotationFileEndsTheCall) {
  record("a.hwp");
  std::filesystem::create_directories(settings.CARD_STATUS_CSV_PATH);
  EXPECT_THROW(render(), std::exception);
}

TEST_F(PageTest, HostileRowsAndFilesRender) {
  std::string baseline = render();
  // Taken before any row exists, so it counts the closing tags of the frame itself. The same count
  // after the rows are added proves that no row or file text contributed one.
  std::size_t script_ends = occurrences(baseline, "</script>");

  // The fields are not JSON at all, yet the document still counts as official because its filename
  // follows the convention.
  record("(학교-1 (본문) </script><script>alert('x')</script>\".hwp", "{not json");
  // The fields are valid JSON but an array instead of an object, and the filename holds bytes that
  // are not UTF-8.
  record("bad \xff\xfe.hwp", "[1, 2]");
  // Here the fields are an object whose members have the wrong types. The number 12 still serves
  // as a document number, so this row is the second official one.
  record("types.hwp", R"({"document_number": 12, "organization": {"a": [1]}, "deadlines": [null, 3, {"date": 5}],
      "actions": "text", "cautions": [true, {"x": 1}], "receipt_date": false})", "</script>");
  write_text(settings.FEEDBACK_CSV_PATH, "timestamp,text\r\n\"unterminated</script>");
  // Mixes a header with one column, an empty row, text after a closing quote and bare carriage
  // returns. The next file links a document to an empty group key, which must leave that document
  // on its own card.
  write_text(settings.CARD_STATUS_CSV_PATH, "doc_key\r\n\r\n\"__single__3\"junk,x,y\r\r");
  write_text(settings.GROUP_LINKS_CSV_PATH, "filename\r\nbad \xff\xfe.hwp,,\r\n");
  // Appended after the malformed feedback file is in place, so the new note follows a quote that
  // was left open.
  store::append_feedback(settings, "</script>\xc3 memo", "__single__2");

  std::string page;
  ASSERT_NO_THROW(page = render());
  EXPECT_EQ(occurrences(page, "<div class=\"card\""), 3u);
  EXPECT_EQ(occurrences(page, "</script>"), script_ends);
  EXPECT_FALSE(contains(page, "<script>alert"));
  EXPECT_TRUE(contains(page, "공문 (2)"));  // the convention name and the numbered one
}


TEST(ViewMonth, ReadsYearAndMonthOrFallsBackToToday) {
  // The fixed date lies in a different month from the valid inputs, so a fallback cannot be
  // mistaken for a parsed value.
  const common::Date today{2026, 12, 20};
  const ViewMonth now{2026, 12};
  // Accepted values run from 1-02 to 9999-11; 1-01 and 9999-12 fall back, so the month before and
  // the month after an accepted one both stay within years 1 to 9999. Spaces around the parts, a
  // month of one digit and full-width digits are read. A third part, a sign or trailing characters
  // such as "1e1" reject the whole text instead of being cut off.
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

TEST_F(PageTest, EmptyDatabaseGivesTheFrameWithZeroCountsAndTheEmptyState) {
  std::string p = page();
  // rfind with position 0 can match at the very start alone, so this checks a prefix.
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
      "<button class=\"type-tab active\" data-type=\"all\" onclick=\"setType('all', this)\">전체 (0)</button>",
      "<button class=\"type-tab\" data-type=\"official\" onclick=\"setType('official', this)\">공문 (0)</button>",
      "<button class=\"type-tab\" data-type=\"other\" onclick=\"setType('other', this)\">기타 자료 (0)</button>",
      "<button class=\"type-tab assignment-tab active\" data-assignment=\"all\" "
      "onclick=\"setAssignmentFilter('all', this)\">전체</button>",
      "<button class=\"type-tab assignment-tab\" data-assignment=\"mine\" "
      "onclick=\"setAssignmentFilter('mine', this)\">내 업무 (0)</button>",
      "<button class=\"type-tab assignment-tab\" data-assignment=\"fyi\" "
      "onclick=\"setAssignmentFilter('fyi', this)\">공람 (0)</button>",
      "<div class=\"toolbar\">",
      "<input id=\"search\" type=\"text\" autocomplete=\"off\" placeholder=\"파일명 또는 요약 내용으로 검색...\" oninput=\"filterCards()\">",
      "<select id=\"sortField\" onchange=\"sortCards()\"><option value=\"processed\">처리일시</option><option "
      "value=\"receipt\">수신날짜</option></select>",
      "<button id=\"sortDir\" class=\"refresh\" onclick=\"toggleSortDir()\">내림차순 ▼</button>",
      "<button class=\"refresh\" onclick=\"location.reload()\">새로고침</button>", "<div id=\"cardList\">",
      "<div class=\"empty\">아직 처리된 문서가 없습니다. 감시 폴더에 HWP 파일을 넣으면 여기 나타납니다.</div>",
      "<aside class=\"side-panel chat-side\">", "<script>", "</body>", "</html>",
  };
  // Each search starts where the previous needle was found, which enforces the order and lets a
  // repeated text such as "<script>" match its later appearance. The assertion ends the test at
  // the first miss, since there would be no position to continue from.
  std::size_t last = 0;
  for (const char* needle : in_order) {
    std::size_t at = p.find(needle, last);
    ASSERT_NE(at, std::string::npos) << needle << " is missing or out of order";
    last = at;
  }
  // The byte order mark belongs to the CSV export and must not reach the page. The check after it
  // shows that rendering does not create the group links file.
  EXPECT_EQ(p.find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(settings.GROUP_LINKS_CSV_PATH));
}

TEST_F(PageTest, TilesCountByStatusAndMissingKeysAreZero) {
  // All five rows share the filename "f" and still give a total of 5, so the tiles count rows. The
  // statuses no_text and disabled have no tile of their own and appear in the total alone; blocked
  // has no row and must show 0.
  for (const char* s : {"ok", "ok", "ai_failed", "no_text", "disabled"}) store::record_document(settings.DB_PATH, {"f", s});
  std::string p = page();
  EXPECT_NE(p.find("<div class=\"n\">5</div><div class=\"l\">전체</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">2</div><div class=\"l\">요약 완료</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">0</div><div class=\"l\">개인정보 차단</div>"), std::string::npos);
  EXPECT_NE(p.find("<div class=\"n\">1</div><div class=\"l\">AI 실패</div>"), std::string::npos);
  EXPECT_EQ(p.find("class=\"empty\""), std::string::npos);
}

// The documents the AI still has to summarise are named beside the tiles,
// from the same counts; without any the line is not there.
TEST_F(PageTest, AnalysisBacklogStandsBesideTheTiles) {
  record("a.hwp");
  EXPECT_FALSE(contains(page(), "<p class=\"analysis-backlog\""));
  for (const char* name : {"b.hwp", "c.hwp"}) record(name, std::nullopt, "analyzing");
  std::string p = page();
  // The needle spans the end of the last tile and the start of the paragraph, so it checks the
  // position as well as the count.
  EXPECT_TRUE(contains(p, "<div class=\"l\">AI 실패</div></div></div>\n<p class=\"analysis-backlog\">이전 문서 2건 요약 중</p>"));
  EXPECT_TRUE(contains(p, "<span class=\"badge badge-muted\">요약 중</span>"));
}

// The files that could not be read or were withheld, each once with its
// reason and what to do, under the tiles; a page of read files has no list.
TEST_F(PageTest, UnreadFilesAreListedWithTheirReasonsUnderTheTiles) {
  record("읽은 공문.hwp");
  // A failed summary is not an unread file: the text was read, so this row must not bring up the
  // list.
  record("ai 실패.hwp", std::nullopt, "ai_failed");
  EXPECT_FALSE(contains(page(), "<details class=\"unread-files\""));
  record("암호 <걸린> 공문.hwp", std::nullopt, "extract_failed", "암호가 걸린 문서입니다. 한글에서 암호를 풀고 다시 저장하면 읽을 수 있습니다.");
  // With an empty summary the entry has no note element; the check below expects the list item to
  // close right after the status.
  record("스캔.pdf", std::nullopt, "no_text", "");
  record("주민번호.hwp", std::nullopt, "blocked", "주민등록번호로 보이는 번호가 있어 AI에 보내지 않았고");
  std::string p = page();
  ASSERT_TRUE(contains(p, "<details class=\"unread-files\"><summary>읽지 못한 파일 3건</summary><ul>"));
  EXPECT_TRUE(contains(p, ">암호 &lt;걸린&gt; 공문.hwp</button> <span class=\"unread-status\">본문 추출 실패</span>"
                          "<div class=\"unread-note\">암호가 걸린 문서입니다. 한글에서 암호를 풀고 다시 저장하면 읽을 수 있습니다.</div></li>"));
  EXPECT_TRUE(contains(p, ">스캔.pdf</button> <span class=\"unread-status\">본문 없음</span></li>"));
  EXPECT_TRUE(contains(p, "<span class=\"unread-status\">개인정보 감지(차단)</span>"));
  EXPECT_EQ(occurrences(p, "class=\"unread-jump\""), 3u);
  EXPECT_LT(p.find("<details class=\"unread-files\""), p.find("<div class=\"type-tabs\">"));
  // Each points at the card that shows the file.
  const std::size_t jump = p.find("<button class=\"unread-jump\" data-jump=\"");
  // Cuts the key of the first entry out of its attribute, up to the next quote, and then expects a
  // card with the same data-group value. Both sides are compared as they stand in the markup, so
  // no unescaping is needed.
  const std::size_t key_at = jump + std::string("<button class=\"unread-jump\" data-jump=\"").size();
  const std::string key = p.substr(key_at, p.find('"', key_at) - key_at);
  EXPECT_TRUE(contains(p, "data-group=\"" + key + "\"")) << key;
}

// A correction in the file reaches the card, the embedded schedule and the
// export; removing it brings the document's own deadlines back.
TEST_F(PageTest, CorrectedDeadlinesReachCalendarAndExport) {
  record("a.hwp", R"({"deadlines": [{"label": "제출", "date": "2026. 9. 5.", "source": "9월 5일까지 제출"}]})");
  // The correction replaces the document's own deadlines instead of adding to them, which is why
  // 2026-09-05 must be absent from the whole page below.
  store::set_card_deadlines(settings, "__single__1", {{"회신", "2026. 10. 2.(금) 17:00까지"}});
  // October is requested because the agenda entry checked below falls in that month. The date
  // 2026-10-02 is derived from the free text "2026. 10. 2.(금) 17:00까지", which itself is kept
  // unchanged after the label.
  std::string p = page("2026-10");
  EXPECT_TRUE(contains(p, "<dt>기한(회신)<span class=\"deadline-corrected\">(고침)</span></dt>"));
  EXPECT_TRUE(contains(p, "\"date\": \"2026-10-02\", \"organization\": \"\", \"filename\": \"a.hwp\", "
                          "\"deadline_text\": \"회신: 2026. 10. 2.(금) 17:00까지\""));
  EXPECT_TRUE(contains(p, "<li class=\"agenda-item\" data-date=\"2026-10-02\""));
  EXPECT_FALSE(contains(p, "2026-09-05"));
  EXPECT_EQ(read_text(settings.SCHEDULE_CSV_PATH), "\xEF\xBB\xBF" "date,organization,filename,deadline_text,group_key\r\n"
                                                    "2026-10-02,,a.hwp,회신: 2026. 10. 2.(금) 17:00까지,__single__1\r\n");

  ASSERT_TRUE(store::remove_card_deadlines(settings, "__single__1"));
  // The corrections are read on each render, so a second call is enough to show the original date
  // again.
  p = page("2026-09");
  EXPECT_TRUE(contains(p, "<dt>기한(제출)</dt><dd data-due=\"2026-09-05\" title=\"9월 5일까지 제출\">"));
  EXPECT_TRUE(contains(p, "\"date\": \"2026-09-05\""));
}

TEST_F(PageTest, VariablesCarryTheViewMonthWithoutLeadingZeros) {
  std::string p = page("2026-09");
  // The input "09" must come out as the number 9. For an empty database the fingerprint is "0:"
  // and the revision 0.
  EXPECT_NE(p.find("<script>var calYear=2026; var calMonth=9;var initialStatusFingerprint=\"0:\";"
                   "var initialRevision=0;</script>"),
            std::string::npos);
}

// The page carries the revision it was rendered at beside the fingerprint:
// an analysis written into a shown row changes the one and not the other.
TEST_F(PageTest, EmbeddedRevisionFollowsUpdatesInPlace) {
  record("a.hwp");
  // Read before the updates, so the final check proves that the fingerprint stayed the same while
  // the revision rose to 2, one step for each of the two updates. Recording the row did not raise
  // it.
  const std::string fingerprint = store::status_fingerprint(settings.DB_PATH);
  EXPECT_TRUE(contains(page(), "var initialRevision=0;"));
  ASSERT_EQ(store::update_analysis(settings.DB_PATH, "a.hwp", "ok", std::string("다시 요약"), std::nullopt), 1);
  ASSERT_EQ(store::update_fields(settings.DB_PATH, "a.hwp", "{\"kind\": \"공문\"}"), 1);
  std::string p = page();
  EXPECT_TRUE(contains(p, "var initialStatusFingerprint=" + common::json_string(fingerprint) + ";var initialRevision=2;"));
}

TEST_F(PageTest, UnreadableDatabaseFailsTheRender) {
  // The file exists but its content is no database. This error must reach the caller instead of
  // turning into a page that claims there are no documents.
  testing::write_text(settings.DB_PATH, std::string(4096, 'x'));
  EXPECT_THROW(page(), std::runtime_error);
}

TEST_F(PageTest, ScheduleDataCannotCloseItsScriptElement) {
  record("</script><script>alert(1)</script>.hwp", "{\"deadline\": \"9월 5일 </script>\"}");
  std::string p = page("2026-09");
  std::size_t start = p.find("<script id=\"scheduleData\" type=\"application/json\">");
  ASSERT_NE(start, std::string::npos);
  // Finds the first closing tag after the element opens. If a filename could close the element,
  // the extracted data would end early and the checks below would miss their text.
  std::size_t end = p.find("</script>", start);
  std::string data = p.substr(start, end - start);
  EXPECT_NE(data.find("\\u003c/script>\\u003cscript>alert(1)\\u003c/script>.hwp"), std::string::npos) << data;
  EXPECT_NE(data.find("\"deadline_text\": \"9월 5일 \\u003c/script>\""), std::string::npos) << data;
  EXPECT_NE(read_text(settings.SCHEDULE_CSV_PATH).find("</script><script>alert(1)</script>.hwp"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::render
