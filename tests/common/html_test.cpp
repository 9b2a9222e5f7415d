// HTML escaping of the five characters, each once.
#include "common/html.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

TEST(EscapeHtml, ReplacesEachOfTheFiveCharactersOnce) {
  struct {
    std::string input, expected;
  } cases[] = {
      {"", ""},
      {"plain 한글", "plain 한글"},
      {"&<>\"'", "&amp;&lt;&gt;&quot;&#x27;"},
      {"&amp;", "&amp;amp;"},
      {"</script><!--", "&lt;/script&gt;&lt;!--"},
      {std::string("a\0b\xff", 4), std::string("a\0b\xff", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_html(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace dashboard::common
