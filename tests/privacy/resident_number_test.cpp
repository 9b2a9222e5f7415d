// The birth-date rule and the line rule of the resident-number mask, on matches
// of the shape as the filter finds them.
#include "privacy/resident_number.hpp"

#include <gtest/gtest.h>

#include <string>

#include "privacy/privacy.hpp"

namespace dashboard::privacy {
namespace {

// Runs two tables against the mask's two decisions. The first table gives is_birth_date six
// characters and a gender digit, which picks the century: 1, 2, 5 and 6 read the year in the
// 1900s, 3, 4, 7 and 8 in the 2000s. The second searches a text with the shape pattern and hands
// the match, with the whole text, to masks_as_resident_number.
TEST(IsBirthDate, TakesRealDatesInTheCenturyOfTheGenderDigit) {
  static const struct {
    const char* yymmdd;
    char gender;
    bool date;
  } cases[] = {
      {"900101", '1', true},  {"900101", '2', true},  {"900101", '5', true},  {"900101", '6', true},
      {"200101", '3', true},  {"200101", '4', true},  {"200101", '7', true},  {"200101", '8', true},
      {"900101", '9', false}, {"900101", '0', false}, {"900101", 'x', false},
      {"991231", '1', true},  {"000101", '3', true},  {"000000", '1', false}, {"901301", '1', false},
      {"900001", '1', false}, {"900100", '1', false}, {"900132", '1', false}, {"900431", '1', false},
      {"900430", '1', true},  {"900631", '1', false}, {"900931", '1', false}, {"901131", '1', false},
      {"900731", '1', true},  {"900831", '1', true},
      // Leap days: 2000 and 2004 have one; 1900, 1999 and 2005 none; 1996 one.
      {"000229", '3', true},  {"000229", '1', false}, {"040229", '4', true},  {"050229", '3', false},
      {"990229", '2', false}, {"960229", '2', true},  {"960230", '2', false},
      // Not six ASCII digits.
      {"90010", '1', false},  {"9001011", '1', false}, {"90-101", '1', false}, {"", '1', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_birth_date(c.yymmdd, c.gender), c.date) << c.yymmdd << " " << c.gender;
  }
}

TEST(MasksAsResidentNumber, KeepsToOneLineOrToTwoWholeLines) {
  static const struct {
    const char* name;
    // The last row splits its literal after \xff because a hex escape would otherwise take in the
    // digits that follow it.
    std::string view;
    bool masked;
  } cases[] = {
      {"one line", "번호 900101-1234567 입니다", true},
      {"blank and dot", "900101 . 1234567", true},
      {"no date", "000000-1234567", false},
      {"two whole lines", "900101\n1234567", true},
      {"two whole lines among others", "표\n900101\n1234567\n끝", true},
      {"blanks around the cells", "  900101\t\r\n 1234567 \n", true},
      {"line separator between the cells", "900101\u20281234567", true},
      {"ideographic spaces around the cells", "\u3000900101\n1234567\u3000", true},
      {"text before the first half", "번호 900101\n1234567", false},
      {"text after the second half", "900101\n1234567 입니다", false},
      {"hyphen before the line break", "900101-\n1234567", false},
      {"hyphen after the line break", "900101\n-1234567", false},
      {"invalid byte before the first half", "\xff" "900101\n1234567", false},
  };
  common::Regex shape(RESIDENT_NUMBER_SHAPE);
  for (const auto& c : cases) {
    common::RegexMatch m;
    // The pattern must match in the unmasked rows too, so a false result below comes from the
    // rules and not from a failed search.
    ASSERT_TRUE(shape.search(c.view, m)) << c.name;
    // The text goes in beside the match because the answer depends on what surrounds it: "번호"
    // before the number is accepted on one line but not when the halves stand on two.
    EXPECT_EQ(masks_as_resident_number(c.view, m), c.masked) << c.name;
  }
}

}  // namespace
}  // namespace dashboard::privacy
