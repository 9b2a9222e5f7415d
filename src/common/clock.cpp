// Time stamps and date arithmetic. The day-count conversions are the classic
// era-based algorithms, exact for every year of the proleptic calendar.
#include "common/clock.hpp"

#include <cstdio>

#include "platform/clock.hpp"

namespace dashboard::common {
namespace {

std::tm local_now() { return platform::local_calendar_time(std::time(nullptr)); }

}  // namespace

std::string local_time_text(const char* strftime_format) {
  std::tm tm = local_now();
  char buffer[64];
  // strftime returns 0 when the result does not fit the 64 bytes, so an overlong format gives an
  // empty string.
  std::size_t n = std::strftime(buffer, sizeof buffer, strftime_format, &tm);
  return std::string(buffer, n);
}

std::string local_iso_timestamp() { return local_time_text("%Y-%m-%dT%H:%M:%S"); }

Date today_local() {
  std::tm tm = local_now();
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return DAYS[month - 1];
}

bool is_valid_date(int year, int month, int day) {
  // The month is checked before days_in_month runs, because that function indexes its table with
  // month - 1 unchecked.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

long long days_from_civil(const Date& d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 +
  // 135080 - 719468 is 0.
  long long y = d.year - (d.month <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (d.month + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + d.day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Takes out the leap days before dividing, so the last day of an era, doe 146096, gives 145999 /
  // 365 = 399 and not 400.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Date{static_cast<int>(y + (month <= 2 ? 1 : 0)), month, day};
}

int weekday(const Date& d) {
  long long z = days_from_civil(d);
  // Day 0 is a Thursday, hence the 4. The second branch keeps the remainder from going negative:
  // day -5 gives 0 + 6, Saturday.
  return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

std::string iso_date(const Date& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

}  // namespace dashboard::common
