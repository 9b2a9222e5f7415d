// parse_deadline_date on any text and any reference date. A date, when one is
// read, is a real calendar day written YYYY-MM-DD. A text that cannot hold a
// full date (no separator of one) can only give a month and day, placed in the
// reference year or, when that lies more than 180 days before the reference
// date, the next one.
#include <cstdint>
#include <string>

#include "common/clock.hpp"
#include "fuzz_support.hpp"
#include "render/calendar.hpp"

namespace {

using namespace dashboard;
using common::Date;

// Bytes 0-1: the year 1..9999; byte 2: the month; byte 3: the day, clamped to
// the month's length.
Date reference_from(const std::uint8_t* data) {
  int year = 1 + (data[0] << 8 | data[1]) % 9999;
  int month = 1 + data[2] % 12;
  int day = 1 + data[3] % common::days_in_month(year, month);
  return {year, month, day};
}

bool is_iso_date(std::string_view s, Date& date) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  date = {number(0, 4), number(5, 2), number(8, 2)};
  return common::is_valid_date(date.year, date.month, date.day);
}

bool can_hold_full_date(std::string_view text) {
  return text.find_first_of(".-/") != std::string_view::npos || text.find("년") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Date reference = reference_from(data);
  std::string_view text = fuzz::as_text(data + 4, size - 4);
  std::optional<std::string> read = render::parse_deadline_date(text, reference);
  if (!read) return 0;
  Date date;
  fuzz::check(is_iso_date(*read, date), "the date read is not a valid YYYY-MM-DD", *read);
  fuzz::check(text.find("월") != std::string_view::npos || can_hold_full_date(text),
              "a date read from text without a month marker or a separator", text);
  if (can_hold_full_date(text)) return 0;

  // A month and day: the reference year unless that is more than 180 days back.
  long long floor = common::days_from_civil(reference) - 180;
  Date same_year{reference.year, date.month, date.day};
  bool too_early = common::days_from_civil(same_year) < floor;
  bool next_year_exists = common::is_valid_date(reference.year + 1, date.month, date.day);
  int expected_year = too_early && next_year_exists ? reference.year + 1 : reference.year;
  fuzz::check(date.year == expected_year, "a month-day date placed in the wrong year", *read);
  return 0;
}
