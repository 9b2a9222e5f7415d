// Fitting notification texts: counted in UTF-16 units (a character above
// U+FFFF is two), cut on a code point with the ellipsis inside the limit, bad
// bytes replaced, and the two limits of the Windows balloon.
#include "platform/notification_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::platform {
namespace {

std::size_t utf16_units(const std::string& s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(FitUtf16Units, CutsOnACodePointWithTheEllipsisInside) {
  const std::string emoji = "\xF0\x9F\x93\x9D";  // U+1F4DD, two units
  struct {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"", 5, ""},
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcd…"},
      {"공문공문공문", 6, "공문공문공문"},
      {"공문공문공문공", 6, "공문공문공…"},
      {"ab" + emoji, 4, "ab" + emoji},       // exactly four units
      {"ab" + emoji + "c", 4, "ab…"},        // the pair is never split
      {"a" + emoji + "cd", 4, "a" + emoji + "…"},
      {"abc \n def", 6, "abc…"},             // no blank before the ellipsis
      {"ab\xff" "c", 10, "ab\xEF\xBF\xBD" "c"},  // a bad byte becomes U+FFFD
      {"\xE0\x80\xAF", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form: three bad bytes
      {"\xED\xA0\x80", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is no code point
      {"\xF0\x9F\x93", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
      {"abc", 1, "…"},
  };
  for (const auto& c : cases) {
    std::string got = fit_utf16_units(c.text, c.max);
    EXPECT_EQ(got, c.expected) << c.text << " / " << c.max;
    EXPECT_LE(utf16_units(got), c.max) << c.text;
  }
}

TEST(FittedNotification, TitleAndBodyTakeTheBalloonsLimits) {
  Notification n{times("가", 100), times("나", 300), "한빛초등학교-1782"};
  Notification f = fitted_notification(n);
  EXPECT_EQ(f.title, times("가", 62) + "…");
  EXPECT_EQ(f.body, times("나", 254) + "…");
  EXPECT_EQ(f.card_key, n.card_key);
  Notification fits{times("가", 63), times("나", 255), ""};
  EXPECT_EQ(fitted_notification(fits).title, fits.title);
  EXPECT_EQ(fitted_notification(fits).body, fits.body);
}

}  // namespace
}  // namespace dashboard::platform
