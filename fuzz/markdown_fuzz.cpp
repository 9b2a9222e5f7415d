// render_markdown on any bytes: it never fails, its result is valid UTF-8, and
// once the tags the renderer writes are removed only escaped text is left, so
// nothing the text holds can become markup. The table-cell splitter gives
// trimmed cells without pipes.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "render/markdown.hpp"

namespace {

using namespace dashboard;

// The tags the renderer writes, in two sets. The passes after the links (bold,
// inline code, the stashed code blocks) run over the whole text, addresses
// included, as the page script's twin does; their tags hold no quote, so an
// address still ends where the link pass ended it. Removing them first leaves
// link tags whose address is escaped text.
const common::Regex& plain_tags() {
  static const common::Regex re("</?(?:pre|code|strong|ul|ol|li|table|thead|tbody|tr|th|td)>|<br>|</a>");
  return re;
}

const common::Regex& link_tags() {
  static const common::Regex re("<a href=\"https?://[^\"<>]*\" target=\"_blank\" rel=\"noopener noreferrer\">");
  return re;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  std::string html = render::render_markdown(input);
  fuzz::check(common::is_valid_utf8(html), "markdown output is not valid UTF-8", html);
  fuzz::check(html.find('\0') == std::string::npos, "markdown output holds a NUL character", html);
  std::string without_plain_tags = plain_tags().replace_all(html, std::string_view());
  fuzz::check_escaped_outside_tags(without_plain_tags, link_tags(), "markdown output holds markup outside the known tags");

  std::string_view first_line = input.substr(0, input.find('\n'));
  for (const std::string& cell : render::md_table_cells(first_line)) {
    fuzz::check(cell.find('|') == std::string::npos, "table cell holds a pipe", cell);
    fuzz::check(common::trim(cell) == cell, "table cell is not trimmed", cell);
  }
  return 0;
}
