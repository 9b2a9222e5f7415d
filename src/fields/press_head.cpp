// The head's cells, each label on its own line or before its value.
#include "fields/press_head.hpp"

#include "fields/dates.hpp"
#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

// How many lines a head runs to: the cells of two rows and the headline.
constexpr std::size_t HEAD_WINDOW = 12;

std::optional<Found> dated_cell(const Lines& lines, std::size_t i, std::initializer_list<std::string_view> words) {
  std::optional<std::string_view> rest = after_any_label(lines[i], words);
  if (!rest) return std::nullopt;
  std::string_view value = *rest;
  std::string line = source_text(lines[i]);
  if (value.empty()) {
    std::size_t j = lines.next_filled(i, 2);
    if (j == NONE) return std::nullopt;
    value = lines[j];
    line = joined_source(lines[i], lines[j]);
  }
  // "(조간) 2024. 6. 21.(금)": the paper's edition before the date.
  for (std::string_view edition : {"(조간)", "(석간)", "조간", "석간"}) {
    if (value.starts_with(edition)) value = trim_view(value.substr(edition.size()));
  }
  std::optional<DateAt> d = date_line(value);
  if (!d) return std::nullopt;
  return Found{std::string(value.substr(d->begin, d->day_end - d->begin)), std::move(line), false};
}

std::optional<std::string_view> after_press_label(std::string_view line) {
  return after_any_label(line, {"보도시점", "보도일시", "배포일시", "배포", "엠바고", "보도"});
}

}  // namespace

std::optional<Found> release_date(const Lines& lines, const Layout& layout) {
  if (layout.press_head == NONE) return std::nullopt;
  std::optional<Found> embargo;
  for (std::size_t i = layout.press_head, seen = 0; i < lines.size() && seen < HEAD_WINDOW; ++i) {
    if (lines[i].empty()) continue;
    ++seen;
    if (std::optional<Found> f = dated_cell(lines, i, {"배포일시", "배포"})) return f;
    if (!embargo) embargo = dated_cell(lines, i, {"보도일시", "보도시점", "보도"});
  }
  return embargo;
}

bool is_press_head_cell(std::string_view line) { return after_press_label(line).has_value(); }

std::vector<std::size_t> press_head_lines(const Lines& lines, const Layout& layout) {
  std::vector<std::size_t> head;
  if (layout.press_head == NONE) return head;
  head.push_back(layout.press_head);
  for (std::size_t i = layout.press_head + 1, seen = 0; i < lines.size() && seen < HEAD_WINDOW; ++i) {
    if (lines[i].empty()) continue;
    ++seen;
    if (!is_press_head_cell(lines[i])) continue;
    head.push_back(i);
    // A label alone has its value in the next cell.
    if (std::optional<std::string_view> rest = after_press_label(lines[i]); rest && rest->empty()) {
      std::size_t j = lines.next_filled(i, 2);
      if (j != NONE) head.push_back(j);
    }
  }
  return head;
}

}  // namespace dashboard::fields
