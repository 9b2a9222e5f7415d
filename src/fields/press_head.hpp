// A 보도자료's head: the "보도자료" line, then cells of 보도시점 (the embargo:
// "2024. 6. 21.(금) 11:00", or words such as "즉시 보도") and 배포, before the
// headline. Its dates and times are the release's, never deadlines.
#pragma once

#include <optional>
#include <vector>

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

// The release's own date: the 배포 cell's, else the 보도시점's (its date alone,
// the time left out). Nothing for a document without a 보도자료 head.
std::optional<Found> release_date(const Lines& lines, const Layout& layout);

// The lines of the head: the "보도자료" line, its 보도시점 and 배포 cells with
// their values.
std::vector<std::size_t> press_head_lines(const Lines& lines, const Layout& layout);

// True iff `line` begins with a label of the head (보도시점, 보도일시, 배포, 엠바고).
bool is_press_head_cell(std::string_view line);

}  // namespace dashboard::fields
