// Civil-calendar arithmetic and the time stamp form.
#include "common/clock.hpp"

#include <gtest/gtest.h>

#include "common/regex.hpp"

namespace dashboard::common {
namespace {

TEST(Clock, DayCountsRoundTripAndWeekdaysAreRight) {
  // Days count from 1970-01-01 and are negative before it. Weekdays count from Sunday as 0, so
  // that Thursday is 4. The last two cases are the first and last dates with a year from 1 to
  // 9999.
  struct {
    Date date;
    long long days;
    int weekday;
  } cases[] = {
      {{1970, 1, 1}, 0, 4},     {{2026, 9, 1}, 20697, 2}, {{2026, 2, 1}, 20485, 0},
      {{2024, 2, 29}, 19782, 4}, {{1, 1, 1}, -719162, 1},  {{9999, 12, 31}, 2932896, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.date), c.days) << iso_date(c.date);
    EXPECT_EQ(civil_from_days(c.days), c.date) << iso_date(c.date);
    EXPECT_EQ(weekday(c.date), c.weekday) << iso_date(c.date);
  }
}

TEST(Clock, MonthLengthsAndValidity) {
  EXPECT_EQ(days_in_month(2026, 2), 28);
  EXPECT_EQ(days_in_month(2024, 2), 29);
  // A century year is a leap year only when 400 divides it: 1900 is not, 2000 is.
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
  EXPECT_FALSE(is_valid_date(2026, 2, 29));
  EXPECT_FALSE(is_valid_date(2026, 13, 1));
  EXPECT_TRUE(is_valid_date(2026, 12, 31));
}

TEST(Clock, TimeStampIsIsoToTheSecond) {
  // The value changes with the clock, so only its form is checked.
  EXPECT_TRUE(Regex("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$").search(local_iso_timestamp()));
  // The year is padded to four digits.
  EXPECT_EQ(iso_date({26, 3, 4}), "0026-03-04");
}

}  // namespace
}  // namespace dashboard::common
