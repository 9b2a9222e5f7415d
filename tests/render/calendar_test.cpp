// Deadline dates and the calendar panel: the two date patterns with their
// 180-day rule, the schedule items of a set, and the panel's grid, classes and
// agenda on a table of months.
#include "render/calendar.hpp"

#include <gtest/gtest.h>

#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

using common::Date;

// Follows a deadline from its text to the calendar page. Tables first check how a date and a time
// are read from free text against a reference date. Then one_set builds a document set through
// build_doc_sets, and the schedule tests turn such sets into items, JSON and export rows. The
// panel tests skip that path: item fills a ScheduleItem directly, and cells reduces the rendered
// grid to short strings that can be compared by position.
TEST(ParseDeadlineDate, ReadsFullAndMonthDayDates) {
  struct {
    std::string text;
    Date reference;
    std::optional<std::string> expected;
  } cases[] = {
      {"9월 5일까지", {2026, 9, 1}, "2026-09-05"},
      {"2026.9.5", {2026, 9, 1}, "2026-09-05"},
      {"2026-09-05", {2026, 9, 1}, "2026-09-05"},
      {"2026/9/5", {2026, 9, 1}, "2026-09-05"},
      {"2026년 9월 5일(금)", {2026, 9, 1}, "2026-09-05"},
      {"２０２６．9．5", {2026, 9, 1}, std::nullopt},  // full-width points are no separators
      {"２０２６-０９-０５", {2026, 9, 1}, "2026-09-05"},
      {"1월 10일", {2026, 12, 20}, "2027-01-10"},
      {"7월 1일", {2026, 12, 20}, "2026-07-01"},
      {"6월 23일", {2026, 12, 20}, "2026-06-23"},  // exactly 180 days before stays
      {"6월 22일", {2026, 12, 20}, "2027-06-22"},
      {"12월 24일", {2026, 6, 22}, "2026-12-24"},
      {"2월 29일", {2024, 12, 1}, "2024-02-29"},  // the next year has no 29 February
      {"2025.1.1", {2026, 12, 20}, "2025-01-01"},  // a full date is never moved
      {"2026.13.5 또는 9월 5일", {2026, 9, 1}, std::nullopt},
      {"2026.2.30", {2026, 9, 1}, std::nullopt},
      {"13월 1일", {2026, 9, 1}, std::nullopt},
      {"9월 말", {2026, 9, 1}, std::nullopt},
      {"20260905", {2026, 9, 1}, std::nullopt},
      {"1 월 5 일", {2026, 1, 1}, "2026-01-05"},
      {"9월 5일, 최종 2026.10.1", {2026, 9, 1}, "2026-10-01"},
      {"2026.10.1 또는 2026.11.2", {2026, 9, 1}, "2026-10-01"},
      {"119월 5일", {2026, 9, 1}, std::nullopt},  // a month must not follow a digit
      {"", {2026, 9, 1}, std::nullopt},
      {"미상", {2026, 9, 1}, std::nullopt},
      {"\xff\xfe 9월 5일", {2026, 9, 1}, "2026-09-05"},
  };
  // A date without a year takes the reference's year and moves to the next one when it lies more
  // than 180 days back. From 2026-12-20, 23 June is exactly 180 days earlier and stays in 2026,
  // while 22 June is 181 days earlier and becomes 2027-06-22. The rule looks backwards only: 24
  // December seen from 22 June is 185 days ahead and keeps its year.
  for (const auto& c : cases) {
    // A full date wins over a month and day wherever it stands, so "9월 5일, 최종 2026.10.1" gives
    // October. A full date with an impossible month ends the reading: "2026.13.5 또는 9월 5일" gives
    // nothing instead of falling back to 5 September.
    EXPECT_EQ(parse_deadline_date(c.text, c.reference), c.expected) << c.text;
  }
}

// The 12-hour words shift the hour: 오후 5시 becomes 17:00, 오후 12시 stays 12:00, 오전 12시 becomes 00:00,
// and 오후 13시 is refused. Hour 24 is accepted with zero minutes only.
TEST(ParseDeadlineTime, ReadsOnlyATimeRightAfterTheDate) {
  struct {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"2027. 1. 15.(금) 17:00까지", "17:00"},
      {"2027. 1. 15.(금요일) 9:05", "09:05"},
      {"9월 5일 오후 5시까지", "17:00"},
      {"9월 5일 오후 12시", "12:00"},
      {"9월 5일 오전 12시", "00:00"},
      {"9월 5일 오전 9시 30분", "09:30"},
      {"9월 5일 17시 30분까지", "17:30"},
      {"9월 5일, 18:00", "18:00"},
      {"9월 5일 24:00", "24:00"},
      {"9월 5일 24:30", std::nullopt},
      {"9월 5일 25:00", std::nullopt},
      {"9월 5일 17:60", std::nullopt},
      {"9월 5일 오후 13시", std::nullopt},
      {"9월 5일까지", std::nullopt},
      {"9월 5일 2시간 이내", std::nullopt},          // a duration, not a time of day
      {"9월 5일까지 제출, 10:00 회의", std::nullopt},  // a time elsewhere in the text
      {"9. 1. 09:00 ~ 2026.9.5 18:00", "18:00"},      // the full date's time, not the period's start
      {"17:00까지", std::nullopt},                     // no date
      {"9월 5일 17:001", std::nullopt},
      {"\xff 9월 5일 ９:３０", "09:30"},
  };
  for (const auto& c : cases) {
    // The time belongs to the date that parse_deadline_date would choose. In "9. 1. 09:00 ~
    // 2026.9.5 18:00" that is the full date, so 09:00 is passed over.
    EXPECT_EQ(parse_deadline_time(c.text, {2026, 9, 1}), c.expected) << c.text;
  }
}

// Builds a set from a single row whose file name carries the key 한빛초등학교-1782. The status and the
// memos are filed under the same key, which is how they reach the set; a changed file name would
// need the key changed in each of these places.
DocSet one_set(const std::string& processed_at, const std::string& fields_json, std::size_t memos = 0) {
  store::DocumentRow row;
  row.id = 7;
  row.filename = "(한빛초등학교-1782 (본문) 교육청) 안내.hwp";
  row.processed_at = processed_at;
  row.status = "ok";
  row.fields_json = fields_json;
  MemosByKey by_key;
  // Memos are numbered from zero in the order they are added, so with two of them the latest is
  // 메모1.
  for (std::size_t i = 0; i < memos; ++i) {
    by_key["한빛초등학교-1782"].push_back({{"timestamp", "t"}, {"doc_key", "한빛초등학교-1782"}, {"text", "메모" + std::to_string(i)}});
  }
  auto sets = build_doc_sets({row}, {}, {{"한빛초등학교-1782", "done"}}, {}, by_key);
  // at() throws when no set was formed, so a broken setup does not go on with an invalid
  // reference.
  return sets.at(0);
}

TEST(ScheduleItems, OnePerDeadlineWithTheSetsValues) {
  DocSet set = one_set("2026-09-01T10:00:00",
                       "{\"organization\": \"교육청\", \"deadlines\": [{\"label\": \"제출\", \"date\": \"9월 5일\"}, "
                       "{\"date\": \"9월 말\"}]}",
                       2);
  std::vector<ScheduleItem> items;
  // The 2030 date is there to be ignored. The set's own processing time, 2026-09-01, is readable
  // and serves as the reference; with the passed date the first item would fall in 2030.
  append_schedule_items(items, set, {2030, 1, 1});
  // Stops the test here if the count is off, since the lines below index into the vector.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].date, "2026-09-05");
  EXPECT_EQ(items[0].deadline_text, "제출: 9월 5일");
  // A deadline whose text holds no readable date still makes an item, with an empty date, so that
  // the page can list it as undated.
  EXPECT_EQ(items[1].date, std::nullopt);
  // Without a label the text stands alone; with one it is written "label: date", as in the first
  // item.
  EXPECT_EQ(items[1].deadline_text, "9월 말");
  EXPECT_EQ(items[0].organization, "교육청");
  EXPECT_EQ(items[0].group_key, "한빛초등학교-1782");
  EXPECT_EQ(items[0].status, "done");
  EXPECT_EQ(items[0].note_count, 2);
  EXPECT_EQ(items[0].latest_note, "메모1");
  // The exact text also fixes the order of the keys and the null that stands for a missing date.
  EXPECT_EQ(common::json_text(schedule_items_json(items)[1], common::JsonChars::as_is),
            "{\"date\": null, \"organization\": \"교육청\", \"filename\": \"(한빛초등학교-1782 (본문) 교육청) 안내.hwp\", "
            "\"deadline_text\": \"9월 말\", \"group_key\": \"한빛초등학교-1782\", \"status\": \"done\", \"note_count\": 2, "
            "\"latest_note\": \"메모1\"}");
  auto rows = schedule_export_rows(items);
  // The export row has an empty string where the JSON has null.
  EXPECT_EQ(rows[1].date, "");
}

// What the page leaves out but the notifications read: the time, the 완료
// mark, a correction and the title, for every set in set order.
TEST(ScheduleItems, CarryTimeDoneCorrectionAndTitleForEverySet) {
  store::DocumentRow first;
  first.id = 2;
  // A file name without a group key gives a set of its own, keyed by the row id: "__single__2"
  // here and "__single__1" for the second row. The status and the correction below refer to those
  // keys.
  first.filename = "a.hwp";
  first.processed_at = "2026-09-01T10:00:00";
  first.fields_json = "{\"title\": \" 현장체험학습 안내 \", \"deadline\": \"9월 5일 17:00까지\"}";
  // Copies the first row so that both share the processing time, then replaces what differs.
  store::DocumentRow second = first;
  second.id = 1;
  second.filename = "b.hwp";
  second.fields_json = "{\"deadline\": \"9월 6일\"}";
  DeadlineCorrections corrections;
  // The correction takes the place of the deadline in the fields: the second item shows 7
  // September at 15:00, not 6 September.
  corrections.push_back({"__single__1", {store::CardDeadline{"회신", "9월 7일 오후 3시"}}});
  auto sets = build_doc_sets({first, second}, {}, {{"__single__2", "done"}}, {}, {}, corrections);
  std::vector<ScheduleItem> items = schedule_items(sets, {2030, 1, 1});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].group_key, "__single__2");
  EXPECT_EQ(items[0].time, "17:00");
  EXPECT_TRUE(items[0].done);
  EXPECT_FALSE(items[0].corrected);
  EXPECT_EQ(items[0].title, "현장체험학습 안내");
  EXPECT_EQ(items[1].date, "2026-09-07");
  EXPECT_EQ(items[1].time, "15:00");
  EXPECT_FALSE(items[1].done);
  EXPECT_TRUE(items[1].corrected);
  EXPECT_EQ(items[1].title, "");
  // None of it reaches the embedded items or the export.
  EXPECT_EQ(schedule_items_json(items)[0].size(), 8u);
}

TEST(ScheduleItems, ReferenceDateFallsBackToToday) {
  // "어제" is not a timestamp, so the reference is the date passed in. Seen from 2026-12-20, 10
  // January 2026 is 344 days back, which moves the deadline to 2027.
  DocSet set = one_set("어제", "{\"deadline\": \"1월 10일\"}");
  std::vector<ScheduleItem> items;
  append_schedule_items(items, set, {2026, 12, 20});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].date, "2027-01-10");
  EXPECT_EQ(items[0].organization, "");
  std::vector<ScheduleItem> none;
  append_schedule_items(none, one_set("2026-09-01T00:00:00", "{\"deadline\": \"미상\"}"), {2026, 1, 1});
  // The placeholder 미상 counts as no deadline at all and adds no item, unlike "9월 말", which is a
  // deadline without a date.
  EXPECT_TRUE(none.empty());
}

// Makes an item without a document set behind it. Organization and status stay empty, which the
// undated test relies on for its fallback text and its empty data-status.
ScheduleItem item(std::optional<std::string> date, const std::string& name = "a.hwp", long long notes = 0) {
  ScheduleItem i;
  i.date = std::move(date);
  i.filename = name;
  i.group_key = "k-" + name;
  i.deadline_text = "기한 텍스트";
  i.note_count = notes;
  i.latest_note = notes ? "최근 메모" : "";
  return i;
}

// Lists the grid's cells in page order as "date classes". The date is put first so that a test can
// take it with substr(0, 10). The pattern needs data-date right after the class, so a change in
// the attribute order of the cells would leave this list empty.
std::vector<std::string> cells(const std::string& panel) {
  std::vector<std::string> out;
  static const common::Regex cell("<div class=\"(cal-cell[^\"]*)\" data-date=\"([0-9-]+)\"");
  for (const auto& m : cell.find_all(panel)) out.push_back(std::string(m.group(2)) + " " + std::string(m.group(1)));
  return out;
}

// The cell count is the days before the first plus the length of the month, rounded up to whole
// weeks. August 2026 starts on a Saturday: 6 + 31 = 37, hence 42 cells. February 2026 starts on a
// Sunday and has 28 days, so it fills exactly four weeks.
TEST(CalendarPanel, GridsAreWholeWeeksFromSunday) {
  struct {
    int year, month;
    std::size_t cells;
    std::string first, last;
  } cases[] = {
      {2026, 9, 35, "2026-08-30", "2026-10-03"},
      {2026, 2, 28, "2026-02-01", "2026-02-28"},
      {2026, 8, 42, "2026-07-26", "2026-09-05"},
      {9999, 11, 35, "9999-10-31", "9999-12-04"},
  };
  for (const auto& c : cases) {
    // Today is set far outside the months in the table, so no cell is marked as today.
    auto got = cells(render_calendar_panel({}, c.year, c.month, {2000, 1, 1}));
    // front() and back() need a list that is not empty, so a wrong count must end the test before
    // them.
    ASSERT_EQ(got.size(), c.cells) << c.year << "-" << c.month;
    EXPECT_EQ(got.front().substr(0, 10), c.first);
    EXPECT_EQ(got.back().substr(0, 10), c.last);
  }
}

// The classes are written in a fixed order: dim for a day of a neighbouring month, then today,
// then has-items. Cell 0 is 30 August, so cell 2 is 1 September and cell 33 is 2 October.
TEST(CalendarPanel, CellClassesComeInOrder) {
  std::vector<ScheduleItem> items = {item("2026-08-30"), item("2026-10-02", "b.hwp"), item("2026-09-10", "c.hwp"),
                                     item("2026-09-10", "d.hwp"), item("2026-09-10", "e.hwp")};
  std::string panel = render_calendar_panel(items, 2026, 9, {2026, 8, 30});
  auto got = cells(panel);
  EXPECT_EQ(got[0], "2026-08-30 cal-cell dim today has-items");
  EXPECT_EQ(got[1], "2026-08-31 cal-cell dim");
  EXPECT_EQ(got[2], "2026-09-01 cal-cell");
  EXPECT_EQ(got[33], "2026-10-02 cal-cell dim has-items");
  // A day with items is a button that selects itself, and its dot shows how many items it has. The
  // next check shows that a day without items has neither.
  EXPECT_NE(panel.find("<div class=\"cal-cell has-items\" data-date=\"2026-09-10\" role=\"button\" tabindex=\"0\" "
                       "onclick=\"selectDay('2026-09-10')\"><span class=\"cal-daynum\">10</span><span class=\"cal-dot\">3</span></div>"),
            std::string::npos);
  EXPECT_NE(panel.find("<div class=\"cal-cell\" data-date=\"2026-09-11\"><span class=\"cal-daynum\">11</span></div>"),
            std::string::npos);
  // The count takes in the whole visible grid: the items on 30 August and 2 October are among the
  // five although they lie outside September.
  EXPECT_NE(panel.find("<div class=\"agenda-title\">이번 달 일정 (5건) <button class=\"agenda-reset\" "
                       "id=\"agendaResetBtn\" onclick=\"selectDay(null)\" style=\"display:none\">전체보기</button></div>"),
            std::string::npos);
  // Sorted by date, item order kept within a date.
  std::size_t a = panel.find("agenda-name\">a.hwp"), c = panel.find("agenda-name\">c.hwp"),
              e = panel.find("agenda-name\">e.hwp"), b = panel.find("agenda-name\">b.hwp");
  // b.hwp is second in the input but last here because its date is the latest; c.hwp and e.hwp
  // share a date and keep their input order.
  EXPECT_TRUE(a < c && c < e && e < b);
  EXPECT_EQ(cells(render_calendar_panel(items, 2026, 11, {2026, 8, 30}))[0].find("today"), std::string::npos);
}

TEST(CalendarPanel, NavigationTitleAndEmptyAgenda) {
  // The only item is dated but lies outside the visible grid. It must neither be counted nor slip
  // into the undated list.
  std::string panel = render_calendar_panel({item("2026-01-05")}, 2026, 9, {2026, 9, 1});
  // rfind with position 0 can match at the very start only, so this checks that the panel begins
  // with the navigation.
  EXPECT_EQ(panel.rfind("<div class=\"cal-nav\"><button class=\"cal-nav-btn\" title=\"이전 달\" "
                        "onclick=\"shiftMonth(-1)\">‹</button><span class=\"panel-title\" id=\"calTitle\">2026년 9월 "
                        "일정</span><button class=\"cal-nav-btn\" title=\"다음 달\" onclick=\"shiftMonth(1)\">›</button></div>",
                        0),
            0u);
  EXPECT_NE(panel.find("이번 달 일정 (0건) <button"), std::string::npos);
  EXPECT_NE(panel.find("<div class=\"empty-mini\" id=\"agendaList\">이번 달 일정이 없습니다.</div>"), std::string::npos);
  EXPECT_EQ(panel.find("날짜 미정"), std::string::npos);
  EXPECT_NE(panel.find("<div class=\"cal-wd\">일</div><div class=\"cal-wd\">월</div>"), std::string::npos);
}

TEST(CalendarPanel, AgendaEntriesCarryMemosAndEscapedTexts) {
  ScheduleItem dated = item("2026-09-05", "<b>\"'&.hwp", 2);
  dated.organization = "교육청 <script>";
  // The key holds a quote and script text. It is written to data-jump alone, and the onclick text,
  // which stays the same whatever the key is, reads it back from the dataset.
  dated.group_key = "k\"');alert(1)//";
  dated.status = "hold";
  std::string panel = render_calendar_panel({dated}, 2026, 9, {2026, 9, 1});
  EXPECT_NE(panel.find(
                "<li class=\"agenda-item\" data-date=\"2026-09-05\" data-status=\"hold\"><div class=\"agenda-head\" "
                "role=\"button\" tabindex=\"0\" aria-expanded=\"false\" onclick=\"toggleAgenda(this)\">"
                "<span class=\"agenda-date\">09-05</span><span class=\"agenda-name\">&lt;b&gt;&quot;&#x27;&amp;.hwp</span>"
                "<span class=\"agenda-note-badge\" title=\"메모 2건\">📝2</span><span class=\"agenda-chevron\">▶</span></div>"
                "<div class=\"agenda-body\"><div class=\"agenda-org\">교육청 &lt;script&gt;</div>"
                "<div class=\"agenda-raw\">기한 텍스트</div><div class=\"agenda-note-preview\">💬 최근 메모</div>"
                "<button class=\"agenda-jump\" data-jump=\"k&quot;&#x27;);alert(1)//\" "
                "onclick=\"jumpToCard(this.dataset.jump)\">카드 보기 →</button></div></li>"),
            std::string::npos)
      << panel;
  // With no memos both helpers return an empty string, so an entry without notes has no empty
  // badge or preview.
  EXPECT_EQ(agenda_note_badge(item("2026-09-05")), "");
  EXPECT_EQ(agenda_note_preview(item("2026-09-05")), "");
}

TEST(CalendarPanel, BadBytesFromTheDatabaseAndTheMemosComeOutAsReplacementCharacters) {
  // The broken texts differ in kind: a byte that never occurs in UTF-8, a lead byte without its
  // continuation, and an encoded surrogate half.
  ScheduleItem dated = item("2026-09-05", "a\xff.hwp", 1);
  dated.group_key = "k\xc3";
  dated.latest_note = "메모\xed\xa0\x80";
  ScheduleItem undated = item(std::nullopt, "\xfe<b>.hwp");
  std::string panel = render_calendar_panel({dated, undated}, 2026, 9, {2026, 9, 1});
  EXPECT_TRUE(common::is_valid_utf8(panel));
  EXPECT_NE(panel.find("<span class=\"agenda-name\">a\uFFFD.hwp</span>"), std::string::npos) << panel;
  EXPECT_NE(panel.find("data-jump=\"k\uFFFD\""), std::string::npos) << panel;
  // Markup after a bad byte is still escaped; the replacement does not swallow the character that
  // follows.
  EXPECT_NE(panel.find("<span class=\"agenda-name\">\uFFFD&lt;b&gt;.hwp</span>"), std::string::npos) << panel;
}

TEST(CalendarPanel, UndatedEntriesAreListedUpToThirty) {
  std::vector<ScheduleItem> items;
  // 35 undated items: u0 to u29 are listed, and the other five are left out of the panel.
  for (int i = 0; i < 35; ++i) items.push_back(item(std::nullopt, "u" + std::to_string(i) + ".hwp"));
  std::string panel = render_calendar_panel(items, 2026, 9, {2026, 9, 1});
  // An undated entry has no data-date attribute and no date span before the name.
  EXPECT_NE(panel.find("<div class=\"agenda-title\">날짜 미정</div>\n<ul class=\"agenda-list undated\"><li "
                       "class=\"agenda-item\" data-status=\"\"><div class=\"agenda-head\" role=\"button\" tabindex=\"0\" "
                       "aria-expanded=\"false\" onclick=\"toggleAgenda(this)\"><span "
                       "class=\"agenda-name\">u0.hwp</span>"),
            std::string::npos);
  EXPECT_NE(panel.find("u29.hwp"), std::string::npos);
  EXPECT_EQ(panel.find("u30.hwp"), std::string::npos);
  EXPECT_NE(panel.find("<div class=\"agenda-org\">발신기관 미상</div>"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::render
