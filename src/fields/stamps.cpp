// Reading a registration cell: its label, then the cells after it up to the
// next registration label or the address and telephone cells, taking the first
// cell of a number's shape and the first of a date's. A number cut at a PDF's
// line end goes on on the next line with its last digits alone.
#include "fields/stamps.hpp"

#include <string>

#include "common/regex.hpp"
#include "fields/dates.hpp"
#include "fields/document_numbers.hpp"
#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

// How many non-empty lines after its label a registration cell's value may stand.
constexpr std::size_t CELL_WINDOW = 8;
// How many non-empty lines a header table at the top holds, and how many lines
// at the end are read as a 결문 when no "끝." marks where it begins.
constexpr std::size_t HEADER_CELLS = 10;
constexpr std::size_t FOOT_CELLS = 16;

std::string_view date_text(std::string_view line, const DateAt& d) { return line.substr(d.begin, d.day_end - d.begin); }

Found found(std::string_view value, std::string line) { return Found{std::string(value), std::move(line), true}; }

// The cells that follow the registration cells and end them.
bool ends_stamps(std::string_view line) {
  return after_any_label(line, {"전화", "/전화", "전송", "/전송", "공개구분", "공개", "홈페이지", "전자우편"}).has_value() ||
         line.starts_with("/") || line.starts_with("http");
}

// "( 2026. 6. 23. ) 접수": a date cell that the next label follows on the same line.
std::string_view without_trailing_receipt(std::string_view line, bool& had) {
  had = false;
  if (line.ends_with("접수")) {
    std::string_view before = trim_view(line.substr(0, line.size() - std::string_view("접수").size()));
    if (before.ends_with(")") || before.ends_with("）")) {
      had = true;
      return before;
    }
  }
  return line;
}

// "소방행정과-7244 (2026. 6. 23.)" and the like after a label on its line;
// `receipt_rest` gets what follows a "접수" on the same line.
bool read_same_line(std::string_view label_line, std::string_view rest, Stamp& stamp, std::string_view* receipt_rest) {
  static const Regex re(R"(^(.*?)\s*(?:[(（]\s*([^()（）]{4,40}?)\s*[)）])?\s*(?:(?<![가-힣])접\s*수(?:\s+(.*)|)$|$))");
  RegexMatch m;
  // Both cells fit in a line's first two hundred bytes; a longer line is text.
  if (rest.size() > 200 || !re.match_start(rest, m)) return false;
  std::string_view number = trim_view(m.group(1));
  std::string_view date_cell = m.group(2);
  std::optional<DateAt> date;
  if (!number.empty() && !is_department_number(number)) {
    // "시행일 2026. 6. 27.": a date without its parentheses and no number.
    if (m.has(2) || !(date = date_line(number))) return false;
    date_cell = number;
    number = {};
  } else if (m.has(2)) {
    date = date_line(date_cell);
    if (!date) return false;
  }
  if (number.empty() && !date) return false;
  if (!number.empty()) stamp.number = found(number, source_text(label_line));
  if (date) stamp.date = found(date_text(date_cell, *date), source_text(label_line));
  if (receipt_rest != nullptr && m.has(3)) *receipt_rest = trim_view(m.group(3));
  return true;
}

// The number whose last digits a line break moved to the next line.
std::string number_with_rest(const Lines& lines, std::size_t at, std::size_t& rest_line) {
  std::string number(lines[at]);
  rest_line = NONE;
  std::size_t next = lines.next_filled(at, 2);
  static const Regex digits(R"(^[0-9]{1,4}$)");
  static const Regex serial(R"([0-9]+$)");
  RegexMatch m;
  if (next != NONE && lines[next].size() <= 4 && digits.full_match(lines[next]) && serial.search(number, m) &&
      m.group().size() + lines[next].size() <= 7) {
    number += lines[next];
    rest_line = next;
  }
  return number;
}

// The cells after a label alone on its line. Returns the line where a 접수
// label stands on the same line as the date cell (a PDF's order), or NONE.
std::size_t read_cells(const Lines& lines, std::size_t label, bool receipt, Stamp& stamp) {
  std::size_t receipt_here = NONE;
  std::size_t seen = 0;
  for (std::size_t j = label + 1; j < lines.size() && seen < CELL_WINDOW; ++j) {
    std::string_view line = lines[j];
    if (line.empty()) continue;
    ++seen;
    if (after_label(line, "접수") || after_label(line, "시행") || ends_stamps(line)) break;
    if (receipt && after_label(line, "우")) break;
    if (!stamp.number && is_department_number(line)) {
      std::size_t rest_line = NONE;
      std::string number = number_with_rest(lines, j, rest_line);
      stamp.number = found(number, joined_source(lines[label], line));
      if (rest_line != NONE) j = rest_line;
      continue;
    }
    bool then_receipt = false;
    std::string_view cell = without_trailing_receipt(line, then_receipt);
    if (!stamp.date) {
      if (std::optional<DateAt> d = date_line(cell)) {
        stamp.date = found(date_text(cell, *d), joined_source(lines[label], line));
      }
    }
    if (then_receipt) {
      receipt_here = j;
      break;
    }
    if (stamp.number && stamp.date) break;
  }
  return receipt_here;
}

std::optional<Found> labelled_cell(const Lines& lines, std::size_t i, std::initializer_list<std::string_view> words,
                                   bool want_number) {
  std::optional<std::string_view> rest = after_any_label(lines[i], words);
  if (!rest) return std::nullopt;
  std::string_view value = *rest;
  std::string line = source_text(lines[i]);
  if (value.empty()) {
    std::size_t j = value_line(lines, i);
    if (j == NONE) return std::nullopt;
    value = lines[j];
    line = joined_source(lines[i], lines[j]);
  }
  if (want_number) {
    if (!is_department_number(value)) return std::nullopt;
    return found(value, line);
  }
  std::optional<DateAt> d = date_line(value);
  if (!d) return std::nullopt;
  return found(date_text(value, *d), line);
}

}  // namespace

Stamps read_stamps(const Lines& lines, const Layout& layout) {
  Stamps s;
  const std::size_t foot = layout.end_mark == NONE ? 0 : layout.end_mark + 1;
  const bool has_foot = layout.end_mark != NONE;

  std::size_t enforcement_label = NONE;
  std::size_t receipt_label = NONE;
  std::string_view receipt_rest;
  for (std::size_t i = foot; i < lines.size() && enforcement_label == NONE; ++i) {
    std::optional<std::string_view> rest = after_label(lines[i], "시행");
    if (!rest) continue;
    Stamp stamp;
    std::size_t receipt_here = NONE;
    if (rest->empty()) {
      receipt_here = read_cells(lines, i, false, stamp);
    } else if (!read_same_line(lines[i], *rest, stamp, &receipt_rest)) {
      continue;
    }
    // Without a 결문 to stand in, a 시행 cell must show its number.
    if (!stamp.number && !(has_foot && stamp.date)) continue;
    s.enforcement = stamp;
    enforcement_label = i;
    if (!receipt_rest.empty()) receipt_label = i;
    if (receipt_here != NONE) receipt_label = receipt_here;
  }

  if (receipt_label != NONE && !receipt_rest.empty()) {
    read_same_line(lines[receipt_label], receipt_rest, s.receipt, nullptr);
  } else if (receipt_label != NONE) {
    read_cells(lines, receipt_label, true, s.receipt);
  } else if (enforcement_label != NONE || has_foot) {
    std::size_t from = enforcement_label != NONE ? enforcement_label + 1 : foot;
    for (std::size_t i = from, seen = 0; i < lines.size() && seen < 3 * CELL_WINDOW; ++i) {
      if (lines[i].empty()) continue;
      ++seen;
      std::optional<std::string_view> rest = after_label(lines[i], "접수");
      if (!rest) continue;
      if (rest->empty()) {
        read_cells(lines, i, true, s.receipt);
      } else {
        read_same_line(lines[i], *rest, s.receipt, nullptr);
      }
      break;
    }
  }

  // A labelled cell stands in a header at the top or in the 결문 (after the
  // "끝.", else among the last lines), never in the 본문, whose tables may name
  // other documents' numbers and dates under the same labels.
  const std::size_t header_end = std::min(lines.size(), lines.nth_filled(HEADER_CELLS));
  std::size_t foot_begin = foot;
  if (!has_foot) {
    foot_begin = lines.size();
    for (std::size_t n = 0; foot_begin > 0 && n < FOOT_CELLS;) {
      if (!lines[--foot_begin].empty()) ++n;
    }
  }
  auto in_head_or_foot = [&](std::size_t i) { return i < header_end || i >= foot_begin; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || !in_head_or_foot(i)) continue;
    if (!s.number_cell) s.number_cell = labelled_cell(lines, i, {"문서번호", "생산등록번호"}, true);
    if (!s.enforcement_day) s.enforcement_day = labelled_cell(lines, i, {"시행일자", "시행일"}, false);
    if (!s.approval_date) s.approval_date = labelled_cell(lines, i, {"결재일자", "결재일", "등록일"}, false);
  }
  return s;
}

}  // namespace dashboard::fields
