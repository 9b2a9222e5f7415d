// The comparison rules of the hand labels (samples/README.md): alternatives
// "A || B", a leading "?" for an optional value, an empty label for a field the
// document does not have; white space ignored, dash variants read as "-",
// quotes and surrounding brackets dropped, dates compared as calendar dates
// (years only when both give one). Shared by the samples table test and
// bench/fields, so both score the reader the same way. Written apart from the
// reader's own date rules, so that a fault there is not hidden here.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/regex.hpp"
#include "fields/gongmun.hpp"

namespace dashboard::fields::labels {

struct Label {
  bool absent = true;    // the document has no such value
  bool optional = false;
  std::vector<std::string> alternatives;
};

inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

inline std::vector<std::string> split(std::string_view s, std::string_view by) {
  std::vector<std::string> out;
  for (;;) {
    std::size_t at = s.find(by);
    out.emplace_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + by.size());
  }
}

inline Label parse_label(std::string_view cell) {
  Label label;
  cell = trimmed(cell);
  if (cell.empty()) return label;
  label.absent = false;
  if (cell.front() == '?') {
    label.optional = true;
    cell.remove_prefix(1);
  }
  for (const std::string& alt : split(cell, "||")) label.alternatives.emplace_back(trimmed(alt));
  return label;
}

// White space removed, dashes as "-", quotes dropped, then brackets around the whole dropped.
inline std::string normalized(std::string_view text) {
  static const common::Regex drop(R"([\s「」『』｢｣"“”‘’'`]+)");
  static const common::Regex dash(R"([–—‐‑‒−－])");
  std::string s = dash.replace_all(drop.replace_all(text, std::string_view()), std::string_view("-"));
  static const std::pair<std::string_view, std::string_view> PAIRS[] = {
      {"(", ")"}, {"[", "]"}, {"<", ">"}, {"〈", "〉"}, {"《", "》"}, {"（", "）"}, {"［", "］"}};
  for (bool again = true; again;) {
    again = false;
    for (auto [open, close] : PAIRS) {
      if (s.size() > open.size() + close.size() && s.starts_with(open) && s.ends_with(close)) {
        s = s.substr(open.size(), s.size() - open.size() - close.size());
        again = true;
      }
    }
  }
  return s;
}

struct CalendarDate {
  int year = 0;  // 0: not given
  int month = 0;
  int day = 0;
};

// The first date in `text`: Y. M. D., 'YY. M. D., Y년 M월 D일, M월 D일, M. D.
inline std::optional<CalendarDate> calendar_date(std::string_view text) {
  static const common::Regex full(R"((?<![0-9])([0-9]{4,5})\s*[.년\-/]\s*([0-9]{1,2})\s*[.월\-/]\s*([0-9]{1,2}))");
  static const common::Regex short_year(R"(['’‘]\s?([0-9]{2})\s*\.\s*([0-9]{1,2})\s*\.\s*([0-9]{1,2}))");
  static const common::Regex month_day(R"((?<![0-9.])([0-9]{1,2})\s*[.월]\s*([0-9]{1,2})(?![0-9]))");
  common::RegexMatch m;
  auto n = [&](int g) { return std::stoi(std::string(m.group(g))); };
  if (full.search(text, m)) return CalendarDate{n(1), n(2), n(3)};
  if (short_year.search(text, m)) return CalendarDate{2000 + n(1), n(2), n(3)};
  if (month_day.search(text, m)) return CalendarDate{0, n(1), n(2)};
  return std::nullopt;
}

inline bool same_day(const CalendarDate& a, const CalendarDate& b) {
  return a.month == b.month && a.day == b.day && (a.year == 0 || b.year == 0 || a.year == b.year);
}

// "17:00", "17시", "오후 5시" as minutes after midnight; nothing when no time stands in `text`.
inline std::optional<int> time_of_day(std::string_view text) {
  static const common::Regex re(R"((오후\s*)?(?<![0-9.])([0-9]{1,2})\s*(?::\s*([0-9]{2})|시))");
  common::RegexMatch m;
  if (!re.search(text, m)) return std::nullopt;
  int hour = std::stoi(std::string(m.group(2)));
  if (m.has(1) && hour < 12) hour += 12;
  return hour * 60 + (m.has(3) ? std::stoi(std::string(m.group(3))) : 0);
}

inline bool is_date_field(std::string_view field) {
  return field == "date_enforced" || field == "date_received";
}

inline bool value_matches(std::string_view field, std::string_view expected, std::string_view value) {
  if (is_date_field(field)) {
    std::optional<CalendarDate> want = calendar_date(expected), got = calendar_date(value);
    return want && got && same_day(*want, *got);
  }
  return normalized(expected) == normalized(value);
}

enum class Outcome {
  right,         // a value that the label accepts
  wrong,         // a value the label does not accept (against precision)
  missed,        // no value where the label requires one (against recall)
  rightly_none,  // no value, and none required
};

inline Outcome score_value(std::string_view field, const Label& label, const std::optional<Found>& found) {
  if (!found) return label.absent || label.optional ? Outcome::rightly_none : Outcome::missed;
  if (label.absent) return Outcome::wrong;
  for (const std::string& alt : label.alternatives) {
    if (value_matches(field, alt, found->value)) return Outcome::right;
  }
  return Outcome::wrong;
}

struct DeadlineLabel {
  bool optional = false;
  std::string label;
  CalendarDate date;
  std::optional<int> time;
};

// "입찰서 제출|2024. 12. 20(금)|17:00;?재검토|12월 31일|"
inline std::vector<DeadlineLabel> parse_deadlines(std::string_view cell) {
  std::vector<DeadlineLabel> out;
  if (trimmed(cell).empty()) return out;
  for (const std::string& entry : split(cell, ";")) {
    std::string_view e = trimmed(entry);
    if (e.empty()) continue;
    DeadlineLabel d;
    if (e.front() == '?') {
      d.optional = true;
      e.remove_prefix(1);
    }
    std::vector<std::string> parts = split(e, "|");
    d.label = parts[0];
    if (parts.size() > 1) {
      if (std::optional<CalendarDate> date = calendar_date(parts[1])) d.date = *date;
    }
    if (parts.size() > 2 && !trimmed(parts[2]).empty()) d.time = time_of_day(parts[2]);
    out.push_back(d);
  }
  return out;
}

struct DeadlineScore {
  int right = 0;     // deadlines read that a label accepts
  int wrong = 0;     // deadlines read that no label accepts
  int required = 0;  // required labels
  int found = 0;     // required labels that a deadline read matches
};

inline bool deadline_matches(const DeadlineLabel& want, const Deadline& got) {
  std::optional<CalendarDate> date = calendar_date(got.date);
  if (!date || !same_day(want.date, *date)) return false;
  return !want.time || time_of_day(got.date) == want.time;
}

inline DeadlineScore score_deadlines(const std::vector<DeadlineLabel>& labels, const std::vector<Deadline>& read) {
  DeadlineScore s;
  for (const Deadline& d : read) {
    bool ok = false;
    for (const DeadlineLabel& l : labels) ok = ok || deadline_matches(l, d);
    ++(ok ? s.right : s.wrong);
  }
  for (const DeadlineLabel& l : labels) {
    if (l.optional) continue;
    ++s.required;
    for (const Deadline& d : read) {
      if (deadline_matches(l, d)) {
        ++s.found;
        break;
      }
    }
  }
  return s;
}

// One row of LABELS.tsv by its column names.
struct Row {
  std::vector<std::string> names;
  std::vector<std::string> cells;
  std::string get(std::string_view column) const {
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) {
      if (names[i] == column) return cells[i];
    }
    return {};
  }
};

inline std::vector<Row> read_labels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Row> rows;
  std::string line;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (names.empty()) {
      names = split(line, "\t");
      continue;
    }
    rows.push_back(Row{names, split(line, "\t")});
  }
  return rows;
}

// The labelled fields and the reading's value for each.
struct FieldOf {
  const char* column;
  std::optional<Found> Reading::*member;
};
inline constexpr FieldOf FIELDS[] = {
    {"document_number", &Reading::document_number}, {"date_enforced", &Reading::enforcement_date},
    {"date_received", &Reading::receipt_date},      {"sender", &Reading::organization},
    {"recipient", &Reading::target},                {"title", &Reading::title},
};

}  // namespace dashboard::fields::labels
