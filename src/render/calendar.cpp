// Schedule items and the calendar panel. Dates are read by two patterns whose
// digit classes take any script's decimal digits by value; a full date is never
// moved, a month-day date only ever forward into the next year.
#include "render/calendar.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/html.hpp"
#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

using common::Date;

// Values come from the database or an annotation file; bad bytes there (a file
// name, a memo) come out as U+FFFD, so the page stays UTF-8.
void append_escaped(std::string& out, std::string_view text) { common::append_escaped_utf8(out, text); }

// The pattern is compiled once, on the first call. Each separator may be a sign or the Korean
// unit, so "2026. 3. 5" and "2026년 3월 5일" both match, with year, month and day in groups 1 to 3.
const common::Regex& deadline_ymd_re() {
  static const common::Regex re("(\\d{4})\\s*[.\\-/년]\\s*(\\d{1,2})\\s*[.\\-/월]\\s*(\\d{1,2})\\s*일?");
  return re;
}

// The lookbehind keeps a match from starting inside a longer number: "123월 5일" is not read as
// month 23. Both units are required here, since there is no year to mark the text as a date.
const common::Regex& deadline_md_re() {
  static const common::Regex re("(?<!\\d)(\\d{1,2})\\s*월\\s*(\\d{1,2})\\s*일");
  return re;
}

// A group that does not parse becomes -1, which the date and time range checks of the callers then
// refuse, so they need no separate error path.
int number(const common::RegexMatch& m, std::size_t group) {
  return static_cast<int>(common::parse_decimal_int(m.group(group)).value_or(-1));
}

// Reads fixed byte positions and ignores what follows the tenth byte: "2026-03-05T09:12" gives 5
// March 2026. The length test must come first, as the indexing relies on it.
std::optional<Date> iso_prefix_date(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::pair<std::size_t, std::size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = spans[i].first; k < spans[i].first + spans[i].second; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (text[k] - '0');
    }
  }
  if (!common::is_valid_date(parts[0], parts[1], parts[2])) return std::nullopt;
  return Date{parts[0], parts[1], parts[2]};
}

// Carries the end of the match along with the date, so that read_time can start exactly where the
// date stopped.
struct DateAt {
  Date date;
  std::size_t end = 0;  // the byte after the match
};

std::optional<DateAt> read_date(std::string_view text, const Date& reference) {
  if (text.empty()) return std::nullopt;
  common::RegexMatch m;
  // The full date is tried first, because the month-day pattern would also match inside "2026년 3월
  // 5일" and lose the year.
  if (deadline_ymd_re().search(text, m)) {
    int y = number(m, 1), mo = number(m, 2), d = number(m, 3);
    // An impossible full date ends the reading; it does not fall back to the month-day pattern,
    // which could pair the same digits with another year.
    if (!common::is_valid_date(y, mo, d)) return std::nullopt;
    return DateAt{{y, mo, d}, m.end()};
  }
  if (!deadline_md_re().search(text, m)) return std::nullopt;
  int mo = number(m, 1), d = number(m, 2);
  int y = reference.year;
  // Validity is checked in the reference year before any move, so "2월 29일" with a reference in
  // 2025 gives no date.
  if (!common::is_valid_date(y, mo, d)) return std::nullopt;
  Date date{y, mo, d};
  // With the reference 2025-12-20, "1월 10일" lies 344 days back and becomes 2026-01-10, while "6월
  // 30일" lies 173 days back and stays in 2025. The second test keeps 29 February in its leap year
  // when the next year has no such day.
  if (common::days_from_civil(date) < common::days_from_civil(reference) - 180 &&
      common::is_valid_date(y + 1, mo, d)) {
    date.year = y + 1;
  }
  return DateAt{date, m.end()};
}

// A time only where it stands right after the date, so that the start of a
// period ("9. 1. 09:00 ~ 9. 5. 18:00" reads its end's date) or a time named
// elsewhere in the text never passes for the deadline's.
const common::Regex& deadline_time_re() {
  // Groups: 1 is 오전 or 오후, 2 the hour, 3 the minutes after a colon, 4 the minutes before 분. A
  // short parenthesis such as "(금)" may come first. A bare number does not match, as a colon with
  // minutes or 시 must follow, and 시(?!간) turns down a duration such as "3시간".
  static const common::Regex re(
      "^[\\s.,]*(?:\\([^()]{1,4}\\)[\\s.,]*)?(?:(오전|오후)\\s*)?(\\d{1,2})\\s*"
      "(?::\\s*(\\d{2})(?!\\d)|시(?!간)(?:\\s*(\\d{1,2})\\s*분)?)");
  return re;
}

std::optional<std::string> read_time(std::string_view rest) {
  common::RegexMatch m;
  if (!deadline_time_re().match_start(rest, m)) return std::nullopt;
  int hour = number(m, 2);
  // Groups 3 and 4 belong to different alternatives, so at most one is set; "17시" sets neither and
  // means minute 0.
  int minute = m.has(3) ? number(m, 3) : m.has(4) ? number(m, 4) : 0;
  // With a half-day word the hour must be 1 to 12: "오후 5시" gives 17, "오후 12시" stays 12, "오전 12시"
  // becomes 0, and "오후 17시" gives no time.
  if (m.has(1)) {
    if (hour < 1 || hour > 12) return std::nullopt;
    if (m.group(1) == "오후" && hour < 12) hour += 12;
    if (m.group(1) == "오전" && hour == 12) hour = 0;
  }
  // Hour 24 passes only as 24:00. This check also catches the -1 that number() gives for an
  // unreadable group.
  if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || (hour == 24 && minute != 0)) return std::nullopt;
  // Five characters and the terminating null fit because the check above holds both numbers to two
  // digits.
  char text[6];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return std::string(text);
}

// `dated` may be true only for an item whose date is set, since the date is then dereferenced
// without a check.
void render_entry(std::string& out, const ScheduleItem& item, bool dated) {
  out += "<li class=\"agenda-item\"";
  if (dated) {
    out += " data-date=\"";
    append_escaped(out, *item.date);
    out += "\"";
  }
  out += " data-status=\"";
  append_escaped(out, item.status);
  out += "\"><div class=\"agenda-head\" role=\"button\" tabindex=\"0\" aria-expanded=\"false\" "
         "onclick=\"toggleAgenda(this)\">";
  if (dated) {
    out += "<span class=\"agenda-date\">";
    // Drops the year and its hyphen: "2026-03-05" shows as "03-05", while data-date keeps the full
    // form.
    append_escaped(out, item.date->substr(5));
    out += "</span>";
  }
  out += "<span class=\"agenda-name\">";
  append_escaped(out, item.filename);
  out += "</span>";
  out += agenda_note_badge(item);
  out += "<span class=\"agenda-chevron\">▶</span></div><div class=\"agenda-body\"><div class=\"agenda-org\">";
  append_escaped(out, item.organization.empty() ? std::string("발신기관 미상") : item.organization);
  out += "</div><div class=\"agenda-raw\">";
  append_escaped(out, item.deadline_text);
  out += "</div>";
  out += agenda_note_preview(item);
  out += "<button class=\"agenda-jump\" data-jump=\"";
  append_escaped(out, item.group_key);
  out += "\" onclick=\"jumpToCard(this.dataset.jump)\">카드 보기 →</button></div></li>";
}

}  // namespace

std::optional<std::string> parse_deadline_date(std::string_view text, const Date& reference) {
  std::optional<DateAt> at = read_date(text, reference);
  if (!at) return std::nullopt;
  return common::iso_date(at->date);
}

// Runs the same read_date as parse_deadline_date, so the time is sought after the very match that
// gives the date, and a text without a valid date has no time.
std::optional<std::string> parse_deadline_time(std::string_view text, const Date& reference) {
  std::optional<DateAt> at = read_date(text, reference);
  if (!at) return std::nullopt;
  return read_time(text.substr(at->end));
}

Date reference_date(const DocSet& set, const Date& today) {
  return iso_prefix_date(primary_of(set).row.processed_at).value_or(today);
}

void append_schedule_items(std::vector<ScheduleItem>& items, const DocSet& set, const Date& today) {
  if (set.deadlines.empty()) return;
  Date reference = reference_date(set, today);
  const SetMember& primary = primary_of(set);
  std::string organization = primary.fields ? given_text(*primary.fields, "organization") : std::string();
  std::string title = primary.fields ? common::trim(given_text(*primary.fields, "title")) : std::string();
  for (const Deadline& deadline : set.deadlines) {
    ScheduleItem item;
    // Each deadline is read on its own. When no date is found the item is still added, with both
    // date and time unset, and the panel lists it among the undated ones.
    if (std::optional<DateAt> at = read_date(deadline.date, reference)) {
      item.date = common::iso_date(at->date);
      item.time = read_time(std::string_view(deadline.date).substr(at->end));
    }
    item.organization = organization;
    item.filename = primary.row.filename;
    // The general label "기한" adds nothing and is left off; another label goes in front, as in "제출:
    // 3월 5일".
    item.deadline_text = deadline.label == "기한" ? deadline.date : deadline.label + ": " + deadline.date;
    item.group_key = set.key;
    item.status = set.workflow_status;
    item.note_count = static_cast<long long>(set.memos.size());
    // The last memo in the set's list counts as the latest. back() needs a non-empty list, hence
    // the test.
    if (!set.memos.empty()) item.latest_note = memo_field(set.memos.back(), "text");
    item.done = set.workflow_status == "done";
    item.corrected = set.deadlines_corrected;
    item.title = title;
    items.push_back(std::move(item));
  }
}

std::vector<ScheduleItem> schedule_items(const std::vector<DocSet>& sets, const Date& today) {
  std::vector<ScheduleItem> items;
  for (const DocSet& set : sets) append_schedule_items(items, set, today);
  return items;
}

common::Json schedule_items_json(const std::vector<ScheduleItem>& items) {
  common::Json out = common::Json::array();
  for (const ScheduleItem& item : items) {
    common::Json o = common::Json::object();
    // An undated item keeps the key with a null value, so each object has the same keys.
    o["date"] = item.date ? common::Json(*item.date) : common::Json(nullptr);
    o["organization"] = item.organization;
    o["filename"] = item.filename;
    o["deadline_text"] = item.deadline_text;
    o["group_key"] = item.group_key;
    o["status"] = item.status;
    o["note_count"] = item.note_count;
    o["latest_note"] = item.latest_note;
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<store::ScheduleExportRow> schedule_export_rows(const std::vector<ScheduleItem>& items) {
  std::vector<store::ScheduleExportRow> rows;
  rows.reserve(items.size());
  for (const ScheduleItem& item : items) {
    // The braces fill the row by position, so this order must follow the fields of
    // ScheduleExportRow. An item without a date exports an empty string.
    rows.push_back({item.date.value_or(""), item.organization, item.filename, item.deadline_text, item.group_key});
  }
  return rows;
}

std::string agenda_note_badge(const ScheduleItem& item) {
  // Returning an empty string lets render_entry append the result without a test of its own.
  if (item.note_count == 0) return {};
  std::string n = std::to_string(item.note_count);
  return "<span class=\"agenda-note-badge\" title=\"메모 " + n + "건\">📝" + n + "</span>";
}

std::string agenda_note_preview(const ScheduleItem& item) {
  if (item.note_count == 0) return {};
  std::string out = "<div class=\"agenda-note-preview\">💬 ";
  append_escaped(out, item.latest_note);
  out += "</div>";
  return out;
}

std::string render_calendar_panel(const std::vector<ScheduleItem>& items, int view_year, int view_month,
                                  const Date& today) {
  // Both containers hold pointers into `items`, which must stay unchanged until the panel is
  // built. The keys are the same ISO strings that the day loop looks up.
  std::map<std::string, std::vector<const ScheduleItem*>> by_date;
  std::vector<const ScheduleItem*> undated;
  for (const ScheduleItem& item : items) {
    if (item.date) {
      by_date[*item.date].push_back(&item);
    } else {
      undated.push_back(&item);
    }
  }

  const Date first{view_year, view_month, 1};
  const Date last{view_year, view_month, common::days_in_month(view_year, view_month)};
  // Widens the month to whole weeks, with Sunday as 0 to match the weekday labels. May 2026 starts
  // on a Friday (5) and ends on a Sunday (0), so the grid runs from 26 April to 6 June, 42 cells.
  const long long grid_start = common::days_from_civil(first) - common::weekday(first);
  const long long grid_end = common::days_from_civil(last) + (6 - common::weekday(last));
  const long long today_days = common::days_from_civil(today);

  std::string out;
  out += "<div class=\"cal-nav\"><button class=\"cal-nav-btn\" title=\"이전 달\" onclick=\"shiftMonth(-1)\">‹</button>"
         "<span class=\"panel-title\" id=\"calTitle\">" +
         std::to_string(view_year) + "년 " + std::to_string(view_month) +
         "월 일정</span><button class=\"cal-nav-btn\" title=\"다음 달\" onclick=\"shiftMonth(1)\">›</button></div>\n";
  out += "<div id=\"calBody\"><div class=\"cal-grid\">";
  for (const char* wd : {"일", "월", "화", "수", "목", "금", "토"}) {
    out += "<div class=\"cal-wd\">";
    out += wd;
    out += "</div>";
  }
  std::vector<const ScheduleItem*> month_items;
  // Walking by day number needs no handling of month or year ends; each number is turned back into
  // a date for its cell.
  for (long long day = grid_start; day <= grid_end; ++day) {
    Date d = common::civil_from_days(day);
    std::string iso = common::iso_date(d);
    auto found = by_date.find(iso);
    std::size_t count = found == by_date.end() ? 0 : found->second.size();
    if (count) month_items.insert(month_items.end(), found->second.begin(), found->second.end());
    out += "<div class=\"cal-cell";
    if (d.month != view_month || d.year != view_year) out += " dim";
    if (day == today_days) out += " today";
    if (count) out += " has-items";
    // The ISO string is built from numbers, not taken from a document, so it goes into the
    // attribute and the quoted script argument without escaping.
    out += "\" data-date=\"" + iso + "\"";
    if (count) out += " role=\"button\" tabindex=\"0\" onclick=\"selectDay('" + iso + "')\"";
    out += "><span class=\"cal-daynum\">" + std::to_string(d.day) + "</span>";
    if (count) out += "<span class=\"cal-dot\">" + std::to_string(count) + "</span>";
    out += "</div>";
  }
  out += "</div>\n";
  // The days were walked in date order, so the items already stand sorted by
  // date, item order kept among items of one date.
  out += "<div class=\"agenda-title\">이번 달 일정 (" + std::to_string(month_items.size()) +
         "건) <button class=\"agenda-reset\" id=\"agendaResetBtn\" onclick=\"selectDay(null)\" "
         "style=\"display:none\">전체보기</button></div>\n";
  // Both branches give their element the id agendaList, so the list can be found by that id
  // whether or not it has entries.
  if (month_items.empty()) {
    out += "<div class=\"empty-mini\" id=\"agendaList\">이번 달 일정이 없습니다.</div>\n";
  } else {
    out += "<ul class=\"agenda-list\" id=\"agendaList\">";
    // These items were found through by_date, which holds only items with a date, so passing true
    // meets render_entry's condition.
    for (const ScheduleItem* item : month_items) render_entry(out, *item, true);
    out += "</ul>\n";
  }
  if (!undated.empty()) {
    out += "<div class=\"agenda-title\">날짜 미정</div>\n<ul class=\"agenda-list undated\">";
    // With 40 undated items the first 30 in item order are drawn and the rest left out; with none,
    // the whole section is absent.
    std::size_t n = std::min(undated.size(), MAX_UNDATED_AGENDA_ITEMS);
    for (std::size_t i = 0; i < n; ++i) render_entry(out, *undated[i], false);
    out += "</ul>\n";
  }
  out += "</div>\n";
  return out;
}

}  // namespace dashboard::render
