// The whole dashboard as one self-contained HTML document, built afresh on every
// call from the document database, the annotation files and the chat state.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.hpp"
#include "common/settings.hpp"
#include "render/doc_sets.hpp"

namespace dashboard::render {

struct ViewMonth {
  int year;
  int month;  // 1..12
  friend bool operator==(const ViewMonth&, const ViewMonth&) = default;
};

// Reads "YYYY-MM" (white space around either number allowed, digits of any
// script); anything unreadable, or a month whose grid of whole weeks would leave
// the years 1..9999, gives the month of `today`.
ViewMonth resolve_view_month(const std::optional<std::string>& view_month, const common::Date& today);

// Renders the page. `page_token` is embedded for the page script to send back
// (empty for a page written to disk). Throws when a read of the database or of
// an annotation file fails; the caller decides what a failed page means.
std::string render_page(const common::Settings& settings, const std::string& page_token,
                        const std::optional<std::string>& view_month);

// The document sets the page would show now, read afresh from the database
// and the annotation files. Throws as render_page does.
std::vector<DocSet> dashboard_sets(const common::Settings& settings);

// The group key of the card that shows each document the page would show, by
// row id. Throws as render_page does.
std::unordered_map<long long, std::string> card_keys_on_dashboard(const common::Settings& settings);

}  // namespace dashboard::render
