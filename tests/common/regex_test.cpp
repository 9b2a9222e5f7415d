// The PCRE2 wrapper: Unicode classes, invalid bytes, global replacement.
#include "common/regex.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

TEST(Regex, ClassesAreUnicode) {
  Regex digits("^\\d+$");
  EXPECT_TRUE(digits.search("０１２"));
  EXPECT_TRUE(digits.search("٣"));
  Regex space("a\\sb");
  EXPECT_TRUE(space.search("a\u3000b"));
}

TEST(Regex, InvalidBytesNeverMatchAndNeverThrow) {
  Regex any("b+");
  RegexMatch m;
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the \xfe escape.
  ASSERT_TRUE(any.search("\xff\xfe" "bb\xc3", m));
  EXPECT_EQ(m.group(), "bb");
  // The dot matches a and b but not the invalid byte between them.
  EXPECT_EQ(Regex(".").find_all("a\xff" "b").size(), 2u);
}

TEST(Regex, ReplaceAllHandlesEmptyMatchesLikeGlobalSubstitution) {
  // Empty matches stand before a and b, then x itself matches, then empty ones follow before d and
  // at the end; hence two dashes in a row.
  EXPECT_EQ(Regex("x*").replace_all("abxd", "-"), "-a-b--d-");
  EXPECT_EQ(Regex("(\\d+)-(\\d+)").replace_all("1-2 and 30-40", "\\2:\\1"), "2:1 and 40:30");
  EXPECT_EQ(Regex("가").replace_all("가나가", [](const RegexMatch&) { return std::string("<>"); }), "<>나<>");
}

TEST(Regex, AnchoredForms) {
  Regex r("ab");
  RegexMatch m;
  EXPECT_TRUE(r.match_start("abc", m));
  // match_start fixes the beginning alone, full_match both ends.
  EXPECT_FALSE(r.match_start("cab", m));
  EXPECT_TRUE(r.full_match("ab"));
  EXPECT_FALSE(r.full_match("abc"));
  EXPECT_THROW(Regex("("), std::runtime_error);
}

}  // namespace
}  // namespace dashboard::common
