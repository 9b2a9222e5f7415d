// The date notations, one pattern each, merged leftmost-first so that a full
// date is never read again as a month and day. Digits are ASCII: the
// extraction's text is NFC, and the notations of 공문 use no other digits.
#include "fields/dates.hpp"

#include <algorithm>

#include "common/regex.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

enum class Shape { dotted, short_year, korean, dashed, month_day };

struct Pattern {
  Shape shape;
  const Regex& re;
};

// 2026. 6. 25. / 2026.6.30 / 2024. 12. 20(금)
const Regex& dotted_re() {
  static const Regex re(R"((?<![0-9.])([0-9]{4})\s*\.\s*([0-9]{1,2})\s*\.\s*([0-9]{1,2})(?![0-9])(?:\s*\.(?!\s*[0-9]))?)");
  return re;
}
// '26.7.8. / ’25. 3. 2. / 26.4.3. (without the mark only when written close and closed by a dot)
const Regex& short_year_re() {
  static const Regex re(
      R"((?:['’‘`´]\s?([0-9]{2})\s*\.\s*([0-9]{1,2})\s*\.\s*([0-9]{1,2})(?![0-9])(?:\s*\.(?!\s*[0-9]))?)"
      R"(|(?<![0-9.'’‘`´])([0-9]{2})\.([0-9]{1,2})\.([0-9]{1,2})\.(?![0-9])))");
  return re;
}
// 2025년 3월 5일 / 3월 9일 / 7월9일
const Regex& korean_re() {
  static const Regex re(R"((?<![0-9])(?:([0-9]{4})\s*년\s*)?([0-9]{1,2})\s*월\s*([0-9]{1,2})\s*일)");
  return re;
}
// 2026-09-05 / 2026/09/05
const Regex& dashed_re() {
  static const Regex re(R"((?<![0-9\-/.])([0-9]{4})([\-/])([0-9]{1,2})\2([0-9]{1,2})(?![0-9\-/]))");
  return re;
}
// 3. 9. / 3.16 / 4.30 (only with the context that find_dates checks)
const Regex& month_day_re() {
  // Not the month and day of a longer number's tail ("20026. 5. 11.").
  static const Regex re(
      R"((?<![0-9.])(?<![0-9]\.\s)(?<![0-9]\.\s\s)([0-9]{1,2})\s*\.\s*([0-9]{1,2})(?![0-9])(?:\s*\.(?!\s*[0-9]))?)");
  return re;
}
const Regex& weekday_re() {
  static const Regex re(R"(^\s*[(（]\s*[월화수목금토일](?:요일)?\s*[)）])");
  return re;
}
const Regex& time_re() {
  static const Regex re(
      R"(^\s*((?:(?:오전|오후)\s*)?(?:[0-9]{1,2}\s*:\s*[0-9]{2}|[0-9]{1,2}\s*시(?:\s*[0-9]{1,2}\s*분)?(?!간))))");
  return re;
}
const Regex& tilde_re() {
  static const Regex re(R"(^\s*[~～∼〜]\s*)");
  return re;
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The weekday and the time after the date that ends at `at`. An anchored
// match reads its whole subject, so each gets only the few bytes it may take.
void read_tail(std::string_view text, DateAt& d) {
  std::size_t at = d.day_end;
  RegexMatch m;
  if (weekday_re().match_start(text.substr(at, 24), m)) {
    std::string_view w = m.group();
    std::size_t lead = w.find_first_of("(（");
    d.weekday = text.substr(at + lead, w.size() - lead);
    at += w.size();
    d.day_end = at;
  }
  d.end = at;
  if (time_re().match_start(text.substr(at, 40), m)) {
    d.time = text.substr(at + m.begin(1), m.end(1) - m.begin(1));
    d.end = at + m.end(1);
  }
}

std::optional<DateAt> from_match(Shape shape, const RegexMatch& m) {
  DateAt d;
  d.begin = m.begin();
  d.day_end = m.end();
  switch (shape) {
    case Shape::dotted:
      d.year = number(m.group(1)), d.month = number(m.group(2)), d.day = number(m.group(3));
      break;
    case Shape::short_year: {
      int g = m.has(1) ? 1 : 4;
      d.year = 2000 + number(m.group(g)), d.month = number(m.group(g + 1)), d.day = number(m.group(g + 2));
      break;
    }
    case Shape::korean:
      d.year = m.has(1) ? number(m.group(1)) : 0, d.month = number(m.group(2)), d.day = number(m.group(3));
      break;
    case Shape::dashed:
      d.year = number(m.group(1)), d.month = number(m.group(3)), d.day = number(m.group(4));
      break;
    case Shape::month_day:
      d.month = number(m.group(1)), d.day = number(m.group(2));
      break;
  }
  if (!valid_date(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

bool starts_with_deadline_mark(std::string_view rest) {
  std::size_t i = rest.find_first_not_of(" \t");
  return i != std::string_view::npos && rest.substr(i).starts_with("까지");
}

// A dotted month and day stands for a date only with its weekday, before
// "까지", or after a tilde.
bool month_day_in_context(std::string_view text, const DateAt& d) {
  if (!d.weekday.empty()) return true;
  if (starts_with_deadline_mark(text.substr(d.end))) return true;
  std::string_view before = text.substr(0, d.begin);
  std::size_t i = before.find_last_not_of(" \t");
  if (i == std::string_view::npos) return false;
  before = before.substr(0, i + 1);
  for (std::string_view tilde : {"~", "～", "∼", "〜"}) {
    if (before.ends_with(tilde)) return true;
  }
  return false;
}

}  // namespace

bool valid_date(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > DAYS[month - 1]) return false;
  if (month == 2 && day == 29 && year != 0) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (!leap) return false;
  }
  return true;
}

std::string official_date(int year, int month, int day) {
  if (year == 0) return std::to_string(month) + "월 " + std::to_string(day) + "일";
  return std::to_string(year) + ". " + std::to_string(month) + ". " + std::to_string(day) + ".";
}

std::vector<DateAt> find_dates(std::string_view text) {
  const Pattern patterns[] = {{Shape::dotted, dotted_re()},
                              {Shape::short_year, short_year_re()},
                              {Shape::korean, korean_re()},
                              {Shape::dashed, dashed_re()},
                              {Shape::month_day, month_day_re()}};
  std::vector<DateAt> found;
  for (const Pattern& p : patterns) {
    RegexMatch m;
    for (std::size_t from = 0; from < text.size() && p.re.search(text, m, from);) {
      from = std::max(m.end(), m.begin() + 1);
      std::optional<DateAt> d = from_match(p.shape, m);
      if (!d) continue;
      read_tail(text, *d);
      if (p.shape == Shape::month_day && !month_day_in_context(text, *d)) continue;
      found.push_back(*d);
    }
  }
  // Leftmost first, the longer of two that start together; then drop overlaps.
  std::sort(found.begin(), found.end(), [](const DateAt& a, const DateAt& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
  });
  std::vector<DateAt> out;
  for (const DateAt& d : found) {
    if (out.empty() || d.begin >= out.back().end) out.push_back(d);
  }
  return out;
}

std::optional<DateAt> range_end(std::string_view text, const DateAt& start) {
  RegexMatch m;
  if (!tilde_re().match_start(text.substr(start.end, 16), m)) return std::nullopt;
  std::size_t at = start.end + m.end();
  // The views of a date found in a piece of `text` point into `text` itself;
  // only the offsets move.
  std::vector<DateAt> next = find_dates(text.substr(at, 80));
  if (next.empty() || next.front().begin != 0) return std::nullopt;
  DateAt end = next.front();
  end.begin += at, end.end += at, end.day_end += at;
  if (end.year == 0 && start.year != 0) {
    bool earlier = end.month < start.month || (end.month == start.month && end.day < start.day);
    end.year = start.year + (earlier ? 1 : 0);
    if (!valid_date(end.year, end.month, end.day)) return std::nullopt;
  }
  return end;
}

std::optional<DateAt> date_line(std::string_view line) {
  if (line.size() > 60) return std::nullopt;
  static const Regex re(
      R"(^[(（]?\s*(?:([0-9]{4,5})\s*([.년])\s*([0-9]{1,2})\s*[.월]\s*([0-9]{1,2})\s*[.일]?)"
      R"(|['’‘`´]\s?([0-9]{2})\s*\.\s*([0-9]{1,2})\s*\.\s*([0-9]{1,2})\s*\.?))"
      R"(\s*(?:[(（]\s*[월화수목금토일](?:요일)?\s*[)）])?)"
      R"(\s*(?:(?:오전|오후)\s*)?(?:[0-9]{1,2}\s*:\s*[0-9]{2}|[0-9]{1,2}\s*시)?\s*[)）]?$)");
  RegexMatch m;
  if (!re.match_start(line, m)) return std::nullopt;
  DateAt d;
  if (m.has(1)) {
    // "년" goes with "월" and "일"; a dot with dots.
    if ((m.group(2) == "년") != (line.find("월") != std::string_view::npos)) return std::nullopt;
    d.year = number(m.group(1)), d.month = number(m.group(3)), d.day = number(m.group(4));
    d.begin = m.begin(1);
  } else {
    d.year = 2000 + number(m.group(5)), d.month = number(m.group(6)), d.day = number(m.group(7));
    // The year's mark is one character before its digits.
    d.begin = m.begin(5) - 1;
    while (d.begin > 0 && (static_cast<unsigned char>(line[d.begin]) & 0xC0) == 0x80) --d.begin;
  }
  if (!valid_date(0, d.month, d.day)) return std::nullopt;
  // The date as written ends before a closing parenthesis around it.
  std::string_view inside = trim_view(line.substr(d.begin));
  if (line.starts_with("(") && inside.ends_with(")")) inside = trim_view(inside.substr(0, inside.size() - 1));
  if (line.starts_with("（") && inside.ends_with("）")) inside = trim_view(inside.substr(0, inside.size() - 3));
  d.end = d.day_end = d.begin + inside.size();
  std::vector<DateAt> inner = find_dates(inside);
  if (!inner.empty() && inner.front().begin == 0) {
    d.weekday = inner.front().weekday;
    d.time = inner.front().time;
    d.day_end = d.begin + inner.front().day_end;
  }
  return d;
}

}  // namespace dashboard::fields
