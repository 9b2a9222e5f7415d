// Finding the parts by their landmarks. The landmarks are labels and marks that
// every 공문 of a kind has, so a part is found the same way in any document of
// that kind, wherever the extraction has put the lines around it.
#include "fields/layout.hpp"

#include <algorithm>
#include <string>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/dates.hpp"
#include "fields/labels.hpp"
#include "fields/names.hpp"

namespace dashboard::fields {
namespace {

bool is_recipient_label(std::string_view line) {
  std::optional<std::string_view> rest = after_any_label(line, {"수신자", "수신처", "수신"});
  if (!rest) return false;
  // "수신자 참조" is a value: the 수신 cell saying the list is at the foot.
  return compact(line) != "수신자참조" && compact(line) != "수신처참조";
}

bool is_title_label(std::string_view line) { return after_any_label(line, {"제목", "공문제목", "공문 제목"}).has_value(); }

bool closes_body(std::string_view line) { return line.ends_with("끝.") || line.ends_with("끝 ."); }

bool is_press_head(std::string_view line) {
  if (line.size() > 60) return false;
  std::string c = compact(line);
  for (std::string_view head : {"보도자료", "보도참고자료", "보도해명자료", "설명자료", "해명자료"}) {
    if (c == head || (c.starts_with(head) && c.size() < head.size() + 40)) return true;
  }
  return false;
}

// "2026. 6." or "2025.9.": the month of a cover, no day.
bool is_month_line(std::string_view line) {
  static const common::Regex re(R"(^[0-9]{4}\s*[.년]\s*[0-9]{1,2}\s*[.월]?$)");
  return line.size() < 24 && re.full_match(line);
}

// A cover's title: a line of its own that is no label, name, date or sentence.
bool reads_as_cover_title(std::string_view line) {
  std::size_t chars = common::count_code_points(line);
  if (chars < 4 || chars > 100 || is_cell_label(line) || is_organization_name(line) || is_head_title(line)) return false;
  return !line.ends_with(".") && !date_line(line);
}

// What every head's title ends with ("…장", "…교육감", "…대표이사", "…군수", "…총재"), a
// seal note perhaps after it: a quick look before the full test.
bool may_be_head_title(std::string_view line) {
  if (line.size() > 120) return false;
  line = without_seal_note(line);
  for (std::string_view last : {"장", "감", "관", "사", "수", "재"}) {
    if (line.ends_with(last)) return true;
  }
  return false;
}

bool may_be_date_line(std::string_view line) {
  if (line.empty() || line.size() > 60) return false;
  unsigned char c = static_cast<unsigned char>(line[0]);
  return (c >= '0' && c <= '9') || c == '(' || c == '\'' || c >= 0x80;
}

}  // namespace

bool is_form_mark(std::string_view line) {
  if (line.size() > 200) return false;
  static const common::Regex re(
      R"((?:별지|별표|부록)\s*(?:제\s*)?[0-9]*\s*(?:호(?:\s*의\s*[0-9]+)?)?\s*(?:서식|양식)|^[\[<(［〈【]\s*(?:서식|양식)\s*[0-9-]*\s*[\]>)］〉】])");
  return re.search(line);
}

std::size_t value_line(const Lines& lines, std::size_t label) {
  std::size_t j = lines.next_filled(label, 3);
  if (j == NONE || is_cell_label(lines[j]) || starts_like_item(lines[j])) return NONE;
  std::string_view v = lines[j];
  if (v == "(" || v == ")" || v == "/") return NONE;
  return j;
}

Layout find_layout(const Lines& lines) {
  Layout layout;
  const std::size_t head_end = std::min(lines.size(), lines.nth_filled(HEAD_LINES));

  for (std::size_t i = 0; i < head_end && layout.title == NONE; ++i) {
    if (is_title_label(lines[i])) layout.title = i;
  }
  for (std::size_t i = 0; i < (layout.title == NONE ? head_end : layout.title); ++i) {
    if (is_recipient_label(lines[i])) {
      layout.recipient = i;
      break;
    }
  }
  for (std::size_t i = layout.title == NONE ? 0 : layout.title; i < lines.size(); ++i) {
    if (closes_body(lines[i])) {
      layout.end_mark = i;
      break;
    }
  }

  const std::size_t top = std::min(lines.size(), lines.nth_filled(4));
  for (std::size_t i = 0; i < top; ++i) {
    if (layout.press_head == NONE && is_press_head(lines[i])) layout.press_head = i;
    if (layout.report_header == NONE && after_label(lines[i], "문서번호")) layout.report_header = i;
    if (layout.form_mark == NONE && is_form_mark(lines[i])) layout.form_mark = i;
  }

  for (std::size_t i = 0; i < head_end; ++i) {
    if (!is_month_line(lines[i]) && !(may_be_date_line(lines[i]) && date_line(lines[i]))) continue;
    std::size_t before = lines.previous_filled(i), after = lines.next_filled(i);
    if (before != NONE && after != NONE && reads_as_cover_title(lines[before]) && is_organization_name(lines[after])) {
      layout.cover_date = i;
      break;
    }
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!may_be_date_line(lines[i])) continue;
    std::size_t head = lines.next_filled(i, 3);
    if (head == NONE || !may_be_head_title(lines[head])) continue;
    if (date_line(lines[i]) && is_head_title(lines[head])) {
      layout.closing_date = i;
      layout.closing_head = head;
      break;
    }
  }
  return layout;
}

}  // namespace dashboard::fields
