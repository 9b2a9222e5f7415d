// The light markdown of assistant chat messages as an HTML fragment. The whole
// text is escaped first, so the only markup in the result is what these rules
// insert. The page script's twin is tested against the same table of cases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dashboard::render {

// Bold, inline code, fenced code blocks, bullet and numbered lists, tables and
// http(s) links; everything else is text. Invalid UTF-8 and NUL characters come
// out as U+FFFD. Never throws on any input.
std::string render_markdown(std::string_view text);

// The cell texts of one table line: outer pipes removed, split at "|", trimmed.
std::vector<std::string> md_table_cells(std::string_view line);

}  // namespace dashboard::render
