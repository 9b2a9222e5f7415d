// The markdown renderer against the shared table of cases in
// markdown_cases.json (the page script's twin is checked against the same
// file), plus the table-cell split and inputs too large for the table.
#include "render/markdown.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "common/json_text.hpp"

namespace dashboard::render {
namespace {

std::string bytes_from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

common::Json load_cases() {
  auto text = platform::read_file(std::string(DASHBOARD_SOURCE_DIR) + "/tests/render/markdown_cases.json");
  if (!text) return common::Json::array();
  return common::parse_json(*text).value_or(common::Json::array());
}

TEST(RenderMarkdown, SharedCases) {
  common::Json cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  ASSERT_GT(cases.size(), 50u) << "markdown_cases.json missing or unreadable";
  for (const common::Json& c : cases) {
    std::string name = c.at("name").get<std::string>();
    std::string expected = c.at("expected").get<std::string>();
    EXPECT_EQ(render_markdown(c.at("input").get<std::string>()), expected) << "case: " << name;
    // Cases with bytes that are not UTF-8 carry them in hex; "input" holds the
    // same text as a browser decodes it, and both must render alike.
    if (c.contains("input_hex")) {
      EXPECT_EQ(render_markdown(bytes_from_hex(c.at("input_hex").get<std::string>())), expected) << "bytes: " << name;
    }
  }
}

TEST(MdTableCells, SplitsTrimsAndDropsOuterPipes) {
  static const struct {
    const char* line;
    std::vector<std::string> cells;
  } cases[] = {
      {"| a | b |", {"a", "b"}},
      {"||a|b||", {"a", "b"}},
      {"  |a|  ", {"a"}},
      {"a|b", {"a", "b"}},
      {"|", {""}},
      {"||", {""}},
      {"| | a |", {"", "a"}},
      {"|a||b|", {"a", "", "b"}},
      {"| 가 \xE3\x80\x80|", {"가"}},
  };
  for (const auto& c : cases) EXPECT_EQ(md_table_cells(c.line), c.cells) << "line: " << c.line;
}

// Long hostile texts must neither throw nor take long: the renderer runs on
// every page build for every stored assistant message.
TEST(RenderMarkdown, LargeHostileInputs) {
  const std::size_t n = 200000;
  std::string separator = "|";
  while (separator.size() < n) separator += "--|";
  const std::vector<std::string> inputs = {
      "|a|\n" + separator + "\n|b|",
      std::string(n, '*'),
      "**" + std::string(n, 'a'),
      std::string(n, '`'),
      "```" + std::string(n, 'x'),
      "- " + std::string(n, '-'),
      std::string(n, '\n'),
      std::string(n, '\0'),
      std::string(n, '['),
      std::string(n / 2, '[') + "](https://e.com/" + std::string(n / 2, 'a'),
      std::string(n, '|'),
      std::string(n, '[') + "](https://e.com a)",
      std::string(n / 2, '[') + "]" + std::string(n / 2, '[') + "](https://e.com a)(x)",
      "[" + std::string(n, 'a') + "](https://e.com" + std::string(n, ' ') + ")",
      std::string(n / 4, '*') + std::string(n / 4, ' ') + "**",
  };
  // Sanitizer builds run many times slower; the limit only has to catch
  // quadratic or worse behaviour, which takes minutes at this size.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr long TIME_LIMIT_MS = 30000;
#else
  constexpr long TIME_LIMIT_MS = 2000;
#endif
  for (const std::string& input : inputs) {
    auto start = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_NO_THROW(out = render_markdown(input)) << "input starting " << input.substr(0, 20);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, TIME_LIMIT_MS) << "input starting " << input.substr(0, 20);
  }
}

}  // namespace
}  // namespace dashboard::render
