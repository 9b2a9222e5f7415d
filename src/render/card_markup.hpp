// The markup of one card: a head line that is always shown and a body that the
// page script opens, with data attributes that carry what the script needs to
// filter, sort and annotate the card. Every value from a row, the analysis
// fields, an annotation file or a group key is escaped where it is placed.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "render/doc_sets.hpp"

namespace dashboard::render {

struct StatusBadge {
  std::string css_class;
  std::string label;
};

// Badge of each known document status.
extern const std::map<std::string, StatusBadge, std::less<>> STATUS_BADGE;

// The badge of a status; an unknown status gets "badge-muted" and itself as label.
StatusBadge status_badge(std::string_view status);

// The card of one set; `today` dates deadlines written without a year when the
// set's processing time has no date.
std::string render_card(const DocSet& set, const common::Date& today);

// Appends the card of one set: the form used while building a page.
void append_card(std::string& out, const DocSet& set, const common::Date& today);

// A link that asks the page script to open `path` with its registered application.
std::string open_link(std::string_view path, std::string_view label);

// The time text with every "T" replaced by a space.
std::string fmt_ts(std::string_view ts);

}  // namespace dashboard::render
