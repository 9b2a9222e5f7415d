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
};

// The date a deadline text names, as YYYY-MM-DD, or nothing. A month and day
// without a year take the reference date's year, or the next year when that
// would put them more than 180 days before the reference date.
std::optional<std::string> parse_deadline_date(std::string_view text, const common::Date& reference);

// The primary document's processing day, or `today` when its time stamp does
// not begin with a date.
common::Date reference_date(const DocSet& set, const common::Date& today);

// Appends one item per deadline of the set, in deadline order.
void append_schedule_items(std::vector<ScheduleItem>& items, const DocSet& set, const common::Date& today);

// The items as the page embeds them: objects with the eight keys in order.
common::Json schedule_items_json(const std::vector<ScheduleItem>& items);
std::vector<store::ScheduleExportRow> schedule_export_rows(const std::vector<ScheduleItem>& items);

std::string render_calendar_panel(const std::vector<ScheduleItem>& items, int view_year, int view_month,
                                  const common::Date& today);

std::string agenda_note_badge(const ScheduleItem& item);
std::string agenda_note_preview(const ScheduleItem& item);

}  // namespace dashboard::render
