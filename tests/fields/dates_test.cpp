// The date notations of 공문, their weekday and time, and what is no date: a
// quarter, a month alone, a decimal, a telephone number. Ranges give their end
// with the year the start lends it; a line that is one date reads as the
// document's date line, as written.
#include "fields/dates.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

// Prints the date unpadded, with year 0 where none was written, then the written span in brackets,
// the weekday and the time. The offsets begin and day_end index the text the date was found in, so
// text must be that same string. The span takes in the weekday but not the time: "2024. 12. 20(금)
// 17:00" gives [2024. 12. 20(금)] and t=17:00.
std::string shown(std::string_view text, const DateAt& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " [" +
         std::string(text.substr(d.begin, d.day_end - d.begin)) + "] w=" + std::string(d.weekday) +
         " t=" + std::string(d.time);
}

// No date gives an empty string, so an empty expectation in the table means that nothing at all
// was found.
std::string all_dates(std::string_view text) {
  std::string out;
  for (const DateAt& d : find_dates(text)) out += (out.empty() ? "" : " | ") + shown(text, d);
  return out;
}

TEST(Dates, EveryNotationOfTheDocumentsIsRead) {
  // A two-digit year counts from 2000, with or without its apostrophe: '26.7.8. and 26.4.3. both
  // fall in 2026. An impossible date is dropped whole; 2026. 13. 1. does not come back as some
  // shorter date.
  static const struct {
    const char* text;
    const char* dates;
  } cases[] = {
      {"2026. 6. 25.", "2026-6-25 [2026. 6. 25.] w= t="},
      {"2024.07.24.", "2024-7-24 [2024.07.24.] w= t="},
      {"각 부서는 2026.6.30.(화) 까지", "2026-6-30 [2026.6.30.(화)] w=(화) t="},
      {"2024. 12. 20(금) 17:00", "2024-12-20 [2024. 12. 20(금)] w=(금) t=17:00"},
      {"'26.7.8.(수) 까지", "2026-7-8 ['26.7.8.(수)] w=(수) t="},
      {"’25. 3. 2.(월)", "2025-3-2 [’25. 3. 2.(월)] w=(월) t="},
      {"자료 제출(26.4.3.)", "2026-4-3 [26.4.3.] w= t="},
      {"2025년  3월  5일", "2025-3-5 [2025년  3월  5일] w= t="},
      {"7월9일", "0-7-9 [7월9일] w= t="},
      {"5월 18일(목)까지", "0-5-18 [5월 18일(목)] w=(목) t="},
      {"3. 9.(월)", "0-3-9 [3. 9.(월)] w=(월) t="},
      {"3.16(월) 9:00", "0-3-16 [3.16(월)] w=(월) t=9:00"},
      {"3. 20.까지", "0-3-20 [3. 20.] w= t="},
      {"마감 2026-10-02", "2026-10-2 [2026-10-02] w= t="},
      {"3. 20.(목) 17시까지", "0-3-20 [3. 20.(목)] w=(목) t=17시"},
      {"10. 4.(일) 오후 2시 30분", "0-10-4 [10. 4.(일)] w=(일) t=오후 2시 30분"},
      // No dates: a quarter, a month alone, decimals, a count of hours, telephone numbers.
      {"추진실적 제출('25.2분기)", ""},
      {"2026. 6.", ""},
      {"150.9억 달러로 14.6% 감소", ""},
      {"3.5 시간", ""},
      {"☎ 1588-0800, 02-2184-8705", ""},
      {"2026. 2. 30.", ""},
      {"2026. 13. 1.", ""},
      {"전결 06/23", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(all_dates(c.text), c.dates) << c.text;
}

// A search that went on from inside the first date would find "2. 25." again and return more than
// three dates.
TEST(Dates, AFullDateIsNeverReadAgainAsAMonthAndDay) {
  std::string_view text = "2021. 2. 25.(월) ~ 2. 27.(수), 2026. 3. 2.";
  std::vector<DateAt> dates = find_dates(text);
  // Fatal on purpose: the indexes below would run past the end of a shorter vector.
  ASSERT_EQ(dates.size(), 3u);
  EXPECT_EQ(dates[0].year, 2021);
  // find_dates leaves the year at 0 when the text omits it, even beside a full date. Lending the
  // year is the work of range_end.
  EXPECT_EQ(dates[1].year, 0);
  EXPECT_EQ(dates[1].day, 27);
  EXPECT_EQ(dates[2].year, 2026);
}

// An end without a year takes the start's, or the next one when it would otherwise fall before the
// start: 2025. 12. 29. ~ 1. 2. ends on 2026-1-2. An end that is only a time, or a second date
// joined by 및, makes no range.
TEST(Dates, ARangeEndsWithTheYearOfItsStart) {
  static const struct {
    const char* text;
    const char* end;  // empty: no range
  } cases[] = {
      {"2021. 2. 25.(월) ~ 2. 27.(수)", "2021-2-27 [2. 27.(수)] w=(수) t="},
      {"2024. 7. 24.(수)~8. 2.(금)", "2024-8-2 [8. 2.(금)] w=(금) t="},
      {"2024. 12. 13(수) 10:10 ~ 2024. 12. 20(금) 17:00", "2024-12-20 [2024. 12. 20(금)] w=(금) t=17:00"},
      {"’25. 3. 4.(화) ~ 3. 20.(목) 17시까지", "2025-3-20 [3. 20.(목)] w=(목) t=17시"},
      {"2025. 12. 29.(월) ~ 1. 2.(금)", "2026-1-2 [1. 2.(금)] w=(금) t="},
      {"2025.3.3.(월)~3.7.(금)", "2025-3-7 [3.7.(금)] w=(금) t="},
      {"2026. 6. 23.(화) 14:30~16:30", ""},
      {"2026. 6. 23.(화) 및 6. 30.(화)", ""},
  };
  for (const auto& c : cases) {
    std::vector<DateAt> dates = find_dates(c.text);
    // front() on an empty vector is undefined, so the test must stop here if the start was not
    // found.
    ASSERT_FALSE(dates.empty()) << c.text;
    std::optional<DateAt> end = range_end(c.text, dates.front());
    EXPECT_EQ(end ? shown(c.text, *end) : "", c.end) << c.text;
  }
}

// Brackets, a weekday and a time may stand beside the date, but another word before or after it,
// such as 개정 or 접수, makes the line no date line. The five-digit year 20026 is kept here, while
// read_deadlines drops a date with such a year.
TEST(Dates, ALineOfOneDateIsTheDocumentsDateLineAsWritten) {
  static const struct {
    const char* line;
    const char* date;  // empty: no date line
  } cases[] = {
      {"2024.   12.   13.", "2024-12-13 [2024.   12.   13.] w= t="},
      {"2025년  3월  5일", "2025-3-5 [2025년  3월  5일] w= t="},
      {"20026년  5월  11일", "20026-5-11 [20026년  5월  11일] w= t="},
      {"( 2026. 6. 23. )", "2026-6-23 [2026. 6. 23.] w= t="},
      {"2024. 6. 21.(금) 09:00", "2024-6-21 [2024. 6. 21.(금)] w=(금) t=09:00"},
      {"'26. 7. 8.", "2026-7-8 ['26. 7. 8.] w= t="},
      {"2025. 10. 1.", "2025-10-1 [2025. 10. 1.] w= t="},
      {"2026. 6.", ""},
      {"2025년 3.5", ""},
      {"2026. 6. 23. 접수", ""},
      {"개정 2022. 4. 1.", ""},
      {"     년      월      일", ""},
  };
  for (const auto& c : cases) {
    std::optional<DateAt> d = date_line(c.line);
    EXPECT_EQ(d ? shown(c.line, *d) : "", c.date) << c.line;
  }
}

TEST(Dates, CalendarDatesAndTheirOfficialForm) {
  EXPECT_TRUE(valid_date(2024, 2, 29));
  EXPECT_FALSE(valid_date(2026, 2, 29));
  // With the year unknown, 29 February has to pass, since it may belong to a leap year.
  EXPECT_TRUE(valid_date(0, 2, 29));
  EXPECT_FALSE(valid_date(2026, 4, 31));
  EXPECT_FALSE(valid_date(2026, 0, 1));
  EXPECT_EQ(official_date(2027, 1, 15), "2027. 1. 15.");
  // Without a year the form changes to month and day in words, so that no 0 is printed.
  EXPECT_EQ(official_date(0, 5, 18), "5월 18일");
}

}  // namespace
}  // namespace dashboard::fields
