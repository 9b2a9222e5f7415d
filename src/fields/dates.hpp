// Dates and times as 공문 write them: the official "2026. 6. 25." and its
// variants ("2026.6.30.(화)", "2024. 12. 20(금)", "'26.7.8.", "2025년 3월 5일",
// "3. 9.(월)", "7월9일", "2026-09-05"), with the weekday and time written after
// them ("(금) 17:00", "17시"), and ranges joined by a tilde whose end leaves
// out what it shares with the start. A quarter ("'25.3분기"), a month alone
// ("2026. 6.") or a decimal ("14.6%") is never a date.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::fields {

struct DateAt {
  std::size_t begin = 0;     // the first byte of the date
  std::size_t end = 0;       // after the date, its weekday and its time
  std::size_t day_end = 0;   // after the date and its weekday
  int year = 0;              // 0 when the text leaves it out
  int month = 0;
  int day = 0;
  std::string_view weekday;  // "(금)" as written, or empty
  std::string_view time;     // "17:00", "17시", "오후 2시" as written, or empty
};

// Every date in `text`, left to right, none overlapping. A dotted month and day
// without a year ("3. 9.") counts only where it cannot be anything else: with
// its weekday, right before "까지", or after a range's tilde.
std::vector<DateAt> find_dates(std::string_view text);

// When `text` goes on after `start` with a tilde and a second date: that date,
// its year (and the year after, when it comes before the start) completed from
// the start where it leaves the year out. Nothing when no date follows (a time
// range "14:30~16:30" has none).
std::optional<DateAt> range_end(std::string_view text, const DateAt& start);

// When the whole of `line` is one date, perhaps in parentheses or with its
// weekday and time: that date, as written ("2024.   12.   13.", "2025년 3월
// 5일", "( 2026. 6. 23. )"). A year is four digits, or five where a typing slip
// doubled a digit ("20026년"): the line is still the document's date line.
std::optional<DateAt> date_line(std::string_view line);

// True iff year (when not 0), month and day form a calendar date.
bool valid_date(int year, int month, int day);

// "2026. 6. 25." (no zero before month or day), or "6월 25일" without a year.
std::string official_date(int year, int month, int day);

}  // namespace dashboard::fields
