// Each place a sender stands is tried in the order a reader trusts them; a
// line is taken only when it reads as a head's title or an organisation's name
// (names.hpp), so the line after "끝." in an internal document (an approval
// row, "주무관") or a slogan above the letterhead is never the sender.
#include "fields/sender.hpp"

#include "fields/labels.hpp"
#include "fields/names.hpp"

namespace dashboard::fields {
namespace {

Found name_at(const Lines& lines, std::size_t i) {
  return Found{std::string(without_seal_note(lines[i])), source_text(lines[i]), false};
}

std::optional<Found> labelled_sender(const Lines& lines, const Layout& layout) {
  const std::size_t head_end = std::min(lines.size(), lines.nth_filled(HEAD_LINES));
  const std::size_t foot = layout.end_mark == NONE ? lines.size() : layout.end_mark + 1;
  auto look = [&](std::size_t i) -> std::optional<Found> {
    std::optional<std::string_view> rest = after_any_label(lines[i], {"발신명의", "발신기관", "발신"});
    if (!rest) return std::nullopt;
    std::string_view value = *rest;
    std::string line = source_text(lines[i]);
    if (value.empty()) {
      std::size_t j = value_line(lines, i);
      if (j == NONE) return std::nullopt;
      value = lines[j];
      line = joined_source(lines[i], lines[j]);
    }
    value = without_seal_note(value);
    if (!is_head_title(value) && !is_organization_name(value)) return std::nullopt;
    return Found{std::string(value), std::move(line), false};
  };
  for (std::size_t i = 0; i < head_end; ++i) {
    if (auto f = look(i)) return f;
  }
  for (std::size_t i = foot; i < lines.size(); ++i) {
    if (auto f = look(i)) return f;
  }
  return std::nullopt;
}

std::optional<Found> press_sender(const Lines& lines, const Layout& layout) {
  // A ministry's name on a line of its own above the "보도자료" line (the headline follows it).
  std::size_t above = lines.previous_filled(layout.press_head);
  if (above != NONE && is_organization_name(lines[above])) return name_at(lines, above);
  for (std::size_t i = layout.press_head; i < lines.size(); ++i) {
    std::optional<std::string_view> rest = after_any_label(lines[i], {"담당부서", "담당 부서"});
    if (!rest) continue;
    if (!rest->empty()) {
      if (is_organization_name(*rest)) return Found{std::string(*rest), source_text(lines[i]), false};
      continue;
    }
    std::size_t j = value_line(lines, i);
    if (j != NONE && is_organization_name(lines[j])) {
      return Found{std::string(lines[j]), joined_source(lines[i], lines[j]), false};
    }
  }
  return std::nullopt;
}

}  // namespace

Sender read_sender(const Lines& lines, const Layout& layout, bool internal) {
  if (std::optional<Found> f = labelled_sender(lines, layout)) return {std::move(f), true};
  if (layout.end_mark != NONE && !internal) {
    std::size_t j = lines.next_filled(layout.end_mark, 3);
    if (j != NONE && is_head_title(lines[j])) return {name_at(lines, j), true};
  }
  if (layout.closing_head != NONE) return {name_at(lines, layout.closing_head), false};
  if (layout.recipient != NONE) {
    std::size_t j = lines.previous_filled(layout.recipient, 3);
    if (j != NONE && is_organization_name(lines[j])) return {name_at(lines, j), false};
  }
  if (layout.cover_date != NONE) {
    std::size_t j = lines.next_filled(layout.cover_date);
    if (j != NONE) return {name_at(lines, j), false};
  }
  if (layout.press_head != NONE) return {press_sender(lines, layout), false};
  // A letter with a 두문 and no 결문 table is signed on its last line.
  if (layout.recipient != NONE || layout.title != NONE) {
    std::size_t last = lines.size();
    while (last > 0 && lines[last - 1].empty()) --last;
    const std::size_t head = layout.title != NONE ? layout.title : layout.recipient;
    if (last > head + 2 && is_head_title(lines[last - 1])) return {name_at(lines, last - 1), false};
  }
  return {};
}

}  // namespace dashboard::fields
