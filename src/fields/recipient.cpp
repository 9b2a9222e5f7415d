// The 수신 cell and the 수신자 list. A list that ends with a comma goes on on the
// next line (a PDF wraps it); the pieces are joined with a blank.
#include "fields/recipient.hpp"

#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

constexpr std::size_t MAX_LIST_LINES = 6;
// How many non-empty lines after the 본문's "끝." the 수신자 cell may stand.
constexpr std::size_t LIST_CELL_WINDOW = 12;

bool says_see_list(std::string_view value) {
  std::string c = compact(value);
  return c == "수신자참조" || c == "수신처참조";
}

// The value of the label on line `i`: the rest of its line or the next cell,
// and the lines after it while it ends with a comma.
std::optional<Found> value_at(const Lines& lines, std::size_t i, std::string_view rest) {
  std::size_t j = i;
  std::string value(rest);
  std::string line = source_text(lines[i]);
  if (value.empty()) {
    j = value_line(lines, i);
    if (j == NONE) return std::nullopt;
    value = lines[j];
    line = joined_source(lines[i], lines[j]);
  }
  for (std::size_t k = 0; k < MAX_LIST_LINES && (value.ends_with(",") || value.ends_with("，")) &&
                          value.size() < MAX_VALUE_CHARS;
       ++k) {
    std::size_t next = lines.next_filled(j, 2);
    if (next == NONE || is_cell_label(lines[next])) break;
    value += ' ';
    value += lines[next];
    j = next;
  }
  return Found{value, line, true};
}

// The list of the 결문's 수신자 cell, read from label line `i`.
std::optional<Found> list_at(const Lines& lines, std::size_t i) {
  std::optional<std::string_view> rest = after_any_label(lines[i], {"수신자", "수신처"});
  if (!rest || says_see_list(lines[i])) return std::nullopt;
  std::optional<Found> list = value_at(lines, i, *rest);
  if (!list || says_see_list(list->value)) return std::nullopt;
  return list;
}

}  // namespace

std::optional<Found> read_recipient(const Lines& lines, const Layout& layout) {
  if (layout.recipient == NONE) return std::nullopt;
  const std::size_t at = layout.recipient;
  std::optional<std::string_view> rest = after_any_label(lines[at], {"수신자", "수신처", "수신"});
  if (!rest) return std::nullopt;
  std::optional<Found> head = value_at(lines, at, *rest);
  if (!head || !says_see_list(head->value)) return head;
  // The list stands in the 결문, a few cells after the 발신명의.
  const bool has_foot = layout.end_mark != NONE;
  std::size_t from = has_foot ? layout.end_mark + 1 : (layout.title != NONE ? layout.title + 1 : at + 1);
  for (std::size_t i = from, seen = 0; i < lines.size() && (!has_foot || seen < LIST_CELL_WINDOW); ++i) {
    if (lines[i].empty()) continue;
    ++seen;
    if (std::optional<Found> list = list_at(lines, i)) return list;
  }
  return head;
}

bool is_internal(const std::optional<Found>& recipient) {
  return recipient && compact(recipient->value) == "내부결재";
}

}  // namespace dashboard::fields
