// HTML escaping: each of the five characters replaced once, wherever it stands
// relative to the eight-byte words that the plain runs are skipped in.
#include "common/html.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

TEST(EscapeHtml, Table) {
  static const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"&<>\"'", "&amp;&lt;&gt;&quot;&#x27;"},
      {"&amp;", "&amp;amp;"},
      {"</script>", "&lt;/script&gt;"},
      {"한빛초등학교 \"공문\" 안내", "한빛초등학교 &quot;공문&quot; 안내"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xff\xfe<", "\xff\xfe&lt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_html(c.in), c.out) << c.in;
}

TEST(EscapeHtml, EveryPositionInLongText) {
  for (char special : {'&', '<', '>', '"', '\''}) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string text(24, 'x');
      text[at] = special;
      std::string expected = std::string(at, 'x') + escape_html(std::string(1, special)) + std::string(23 - at, 'x');
      EXPECT_EQ(escape_html(text), expected) << special << " at " << at;
      std::string out = "prefix";
      append_escaped(out, text);
      EXPECT_EQ(out, "prefix" + expected);
    }
  }
}

}  // namespace
}  // namespace dashboard::common
