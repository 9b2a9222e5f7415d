// Titles by the place they stand in each layout. Only the 제목 cell is a
// labelled title; the others are taken when the line reads as a title and is no
// label, date or numbered paragraph.
#include "fields/title.hpp"

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/dates.hpp"
#include "fields/labels.hpp"
#include "fields/names.hpp"
#include "fields/press_head.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

Found unlabelled(std::string_view value, std::string_view line) {
  return Found{std::string(value), source_text(line), false};
}

bool headline_shaped(std::string_view line) {
  std::size_t chars = common::count_code_points(line);
  return chars >= 6 && chars <= 200 && !is_cell_label(line) && !is_press_head_cell(line) && !date_line(line) &&
         !line.starts_with("-") && !starts_like_item(line) && !is_organization_name(line);
}

// "「 초등학생 대상 범죄 예방 안내 (재강조)」": the title inside its brackets.
std::optional<std::string_view> bracketed_title(std::string_view line) {
  static const Regex re(R"(^[「『<〈《]\s*([^「」『』<>〈〉《》]{4,160}?)\s*[」』>〉》]$)");
  RegexMatch m;
  if (line.size() > 600 || !re.match_start(line, m)) return std::nullopt;
  return m.group(1);
}

// "｢직업훈련 생계비 대부 규정｣을 다음과 같이 개정․고시합니다.": the name quoted.
std::optional<std::string_view> quoted_name(std::string_view line) {
  static const Regex re(R"([「｢『]\s*([^「」｢｣『』]{2,120}?)\s*[」｣』])");
  RegexMatch m;
  if (!re.search(line, m)) return std::nullopt;
  return m.group(1);
}

std::optional<Found> notice_title(const Lines& lines, std::size_t notice_line) {
  std::size_t j = lines.next_filled(notice_line);
  if (j == NONE) return std::nullopt;
  std::string_view line = lines[j];
  if (line.find("다음과 같이") != std::string_view::npos || line.ends_with("합니다.") || line.ends_with("함.")) {
    if (std::optional<std::string_view> name = quoted_name(line)) return unlabelled(*name, line);
    return std::nullopt;
  }
  if (std::optional<std::string_view> t = bracketed_title(line)) return unlabelled(*t, line);
  if (!headline_shaped(line) || line.ends_with(".")) return std::nullopt;
  return unlabelled(line, line);
}

// The 제목 cell's value, with the rest of it when a PDF wrapped it: there the
// cells stand in blocks apart (a blank line between the label and its value),
// and a wrapped title goes on on the very next line, a short piece closing the
// block.
std::string wrapped_title(const Lines& lines, std::size_t label, std::size_t value) {
  std::string title(lines[value]);
  const std::size_t next = value + 1;
  const bool blocks_apart = value == label + 2;
  if (!blocks_apart || next >= lines.size() || lines[next].empty()) return title;
  if (next + 1 < lines.size() && !lines[next + 1].empty()) return title;
  std::string_view rest = lines[next];
  std::size_t chars = common::count_code_points(rest);
  if (chars > 30 || common::count_code_points(title) < 20 || starts_like_item(rest) || is_cell_label(rest) ||
      rest.ends_with(".") || date_line(rest) || rest.find(':') != std::string_view::npos) {
    return title;
  }
  title += ' ';
  title += rest;
  return title;
}

}  // namespace

std::optional<Found> read_title(const Lines& lines, const Layout& layout, std::size_t notice_line) {
  // A form is named under its mark; its 제목 cell, if it has one, is a blank to fill in.
  if (layout.form_mark != NONE) {
    std::size_t j = lines.next_filled(layout.form_mark);
    if (j != NONE && headline_shaped(lines[j]) && common::count_code_points(lines[j]) <= 60) {
      return unlabelled(lines[j], lines[j]);
    }
  }
  if (layout.title != NONE) {
    std::optional<std::string_view> rest = after_any_label(lines[layout.title], {"제목", "공문제목", "공문 제목"});
    if (rest && !rest->empty()) return Found{std::string(*rest), source_text(lines[layout.title]), true};
    std::size_t j = value_line(lines, layout.title);
    if (j == NONE) return std::nullopt;
    return Found{wrapped_title(lines, layout.title, j), joined_source(lines[layout.title], lines[j]), true};
  }
  if (layout.press_head != NONE) {
    for (std::size_t i = layout.press_head, seen = 0; seen < 6; ++seen) {
      i = lines.next_filled(i);
      if (i == NONE) break;
      if (headline_shaped(lines[i])) return unlabelled(lines[i], lines[i]);
    }
    return std::nullopt;
  }
  if (notice_line != NONE) return notice_title(lines, notice_line);
  if (layout.cover_date != NONE) {
    std::size_t j = lines.previous_filled(layout.cover_date);
    if (j != NONE) return unlabelled(lines[j], lines[j]);
  }
  const std::size_t top = std::min(lines.size(), lines.nth_filled(5));
  for (std::size_t i = 0; i < top; ++i) {
    if (std::optional<std::string_view> t = bracketed_title(lines[i])) return unlabelled(*t, lines[i]);
  }
  std::size_t first = lines.nth_filled(0);
  std::size_t above_recipient = layout.recipient == NONE ? NONE : lines.previous_filled(layout.recipient, 3);
  for (std::size_t i : {above_recipient, first}) {
    if (i != NONE && i < lines.size() && reads_as_title(lines[i])) return unlabelled(lines[i], lines[i]);
  }
  return std::nullopt;
}

}  // namespace dashboard::fields
