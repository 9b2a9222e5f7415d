// Local wall-clock time and civil-calendar arithmetic (proleptic Gregorian).
#pragma once

#include <ctime>
#include <string>

namespace dashboard::common {

struct Date {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  friend auto operator<=>(const Date&, const Date&) = default;
};

// The current local time as ISO-8601 to the second, "T" between date and time,
// no zone: 2026-09-05T14:03:11.
std::string local_iso_timestamp();

// The current local time formatted with strftime.
std::string local_time_text(const char* strftime_format);

Date today_local();

bool is_leap_year(int year);
int days_in_month(int year, int month);
bool is_valid_date(int year, int month, int day);

// Days since 1970-01-01 (negative before it), and back.
long long days_from_civil(const Date& d);
Date civil_from_days(long long days);

// 0 = Sunday .. 6 = Saturday.
int weekday(const Date& d);

// YYYY-MM-DD with four-digit year.
std::string iso_date(const Date& d);

}  // namespace dashboard::common
