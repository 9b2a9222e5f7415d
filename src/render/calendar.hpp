// Deadlines and the calendar panel: each deadline of a document set becomes a
// schedule item, with a calendar date where its text gives one without guessing,
// and the left side panel shows the view month's grid of whole weeks, its agenda
// and the deadlines without a date. The page script redraws the same markup for
// other months from the embedded items, so the two must match element for element.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/json_text.hpp"
#include "render/doc_sets.hpp"
#include "store/annotations.hpp"

namespace dashboard::render {

inline constexpr std::size_t MAX_UNDATED_AGENDA_ITEMS = 30;

struct ScheduleItem {
  std::optional<std::string> date;  // YYYY-MM-DD
  std::string organization;
  std::string filename;
  std::string deadline_text;
  std::string group_key;
  std::string status;
  long long note_count = 0;
  std::string latest_note;
  // Beyond what the page embeds and the export writes: the time of day the
  // deadline names right after its date (HH:MM, 24:00 for the end of a day),
  // whether the card is marked 완료, whether the deadlines are the user's
  // correction, and the primary document's title when its fields give one.
  std::optional<std::string> time;
  bool done = false;
  bool corrected = false;
  std::string title;
};

// The date a deadline text names, as YYYY-MM-DD, or nothing. A month and day
// without a year take the reference date's year, or the next year when that
// would put them more than 180 days before the reference date.
std::optional<std::string> parse_deadline_date(std::string_view text, const common::Date& reference);

// The time of day that follows the date parse_deadline_date reads ("17:00",
// "오후 5시", "17시 30분", after a weekday in parentheses), as HH:MM; nothing
// without a date or without a time right after it.
std::optional<std::string> parse_deadline_time(std::string_view text, const common::Date& reference);

// The primary document's processing day, or `today` when its time stamp does
// not begin with a date.
common::Date reference_date(const DocSet& set, const common::Date& today);

// Appends one item per deadline of the set, in deadline order.
void append_schedule_items(std::vector<ScheduleItem>& items, const DocSet& set, const common::Date& today);

// The schedule items of all sets, in set order: what the page embeds and draws,
// what the export writes and what the watcher's notifications read.
std::vector<ScheduleItem> schedule_items(const std::vector<DocSet>& sets, const common::Date& today);

// The items as the page embeds them: objects with the eight keys in order.
common::Json schedule_items_json(const std::vector<ScheduleItem>& items);
std::vector<store::ScheduleExportRow> schedule_export_rows(const std::vector<ScheduleItem>& items);

std::string render_calendar_panel(const std::vector<ScheduleItem>& items, int view_year, int view_month,
                                  const common::Date& today);

std::string agenda_note_badge(const ScheduleItem& item);
std::string agenda_note_preview(const ScheduleItem& item);

}  // namespace dashboard::render
