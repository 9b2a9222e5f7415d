// Markdown for assistant messages, in a fixed order of passes over the escaped
// text. Code blocks are stashed behind NUL-delimited placeholders so no later
// pass touches them; NUL characters of the input are replaced first, so a
// placeholder can only ever be one this renderer made.
#include "render/markdown.hpp"

#include <stdexcept>

#include "common/html.hpp"
#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

using common::Regex;
using common::RegexMatch;

// (*LF): a dot stops at a line feed only, whatever PCRE2 was built with.
const Regex& md_code_block_re() {
  static const Regex re("(*LF)```[a-zA-Z0-9]*+\\n?([\\s\\S]*?)```");
  return re;
}
const Regex& md_link_re() {
  static const Regex re("(*LF)\\[([^\\]]+)\\]\\((https?://[^\\s)]+)\\)");
  return re;
}
const Regex& md_bold_re() {
  static const Regex re("(*LF)\\*\\*(.+?)\\*\\*");
  return re;
}
const Regex& md_code_re() {
  static const Regex re("(*LF)`([^`\\n]+?)`");
  return re;
}
const Regex& md_ul_re() {
  static const Regex re("(*LF)^[-*]\\s+(.*)");
  return re;
}
const Regex& md_ol_re() {
  static const Regex re("(*LF)^\\d+\\.\\s+(.*)");
  return re;
}
// A heading: one to three "#" at the line's start, then white space.
const Regex& md_heading_re() {
  static const Regex re("(*LF)^(#{1,3})\\s+(.*)");
  return re;
}
// A quote line: ">" at the line's start (escaped by now), one optional blank.
const Regex& md_quote_re() {
  static const Regex re("(*LF)^&gt; ?(.*)");
  return re;
}
const Regex& md_table_row_re() {
  static const Regex re("(*LF)^\\|.*\\|$");
  return re;
}
const Regex& md_table_sep_re() {
  static const Regex re("(*LF)^\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?$");
  return re;
}

using namespace std::string_view_literals;
constexpr std::string_view PLACEHOLDER_START = "\0BLOCK"sv;
constexpr std::string_view REPLACEMENT_CHAR = "\xEF\xBF\xBD";

std::string escaped_input(std::string_view text) {
  std::string valid = common::make_valid_utf8(text);
  std::string no_nul;
  no_nul.reserve(valid.size());
  for (char c : valid) {
    if (c == '\0') {
      no_nul += REPLACEMENT_CHAR;
    } else {
      no_nul += c;
    }
  }
  return common::escape_html(no_nul);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

bool is_table_row(std::string_view line) {
  if (line.find('|') == std::string_view::npos) return false;  // most lines: spare the trim
  RegexMatch m;
  return md_table_row_re().match_start(common::trim(line), m);
}

bool is_table_sep(std::string_view line) {
  RegexMatch m;
  return md_table_sep_re().match_start(common::trim(line), m);
}

// Consecutive quote lines gather like list items, into one block quote whose
// lines are joined by "<br>".
enum class ListKind { none, bullet, numbered, quote };

struct LineWalk {
  std::vector<std::string> out;
  std::vector<std::string> items;
  ListKind kind = ListKind::none;

  void flush() {
    if (!items.empty() && kind == ListKind::quote) {
      std::string quote = "<blockquote>";
      for (std::size_t k = 0; k < items.size(); ++k) quote += (k > 0 ? "<br>" : "") + items[k];
      quote += "</blockquote>";
      out.push_back(std::move(quote));
      items.clear();
    } else if (!items.empty()) {
      const char* tag = kind == ListKind::numbered ? "ol" : "ul";
      std::string list = std::string("<") + tag + ">";
      for (const std::string& item : items) list += "<li>" + item + "</li>";
      list += std::string("</") + tag + ">";
      out.push_back(std::move(list));
      items.clear();
    }
    kind = ListKind::none;
  }

  void add_item(ListKind k, std::string_view item) {
    if (kind != k) {
      flush();
      kind = k;
    }
    items.emplace_back(item);
  }
};

void append_cells(std::string& out, const char* tag, std::string_view line) {
  out += "<tr>";
  for (const std::string& cell : md_table_cells(line)) {
    out += std::string("<") + tag + ">" + cell + "</" + tag + ">";
  }
  out += "</tr>";
}

std::vector<std::string> walk_lines(const std::vector<std::string_view>& lines) {
  LineWalk walk;
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (i + 1 < lines.size() && is_table_row(line) && is_table_sep(lines[i + 1])) {
      walk.flush();
      std::string table = "<table><thead>";
      append_cells(table, "th", line);
      table += "</thead><tbody>";
      std::size_t j = i + 2;
      for (; j < lines.size() && is_table_row(lines[j]); ++j) append_cells(table, "td", lines[j]);
      table += "</tbody></table>";
      walk.out.push_back(std::move(table));
      i = j;
      continue;
    }
    RegexMatch m;
    if (md_heading_re().match_start(line, m)) {
      walk.flush();
      std::string level = std::to_string(m.group(1).size());
      walk.out.push_back("<h" + level + ">" + std::string(m.group(2)) + "</h" + level + ">");
    } else if (md_quote_re().match_start(line, m)) {
      walk.add_item(ListKind::quote, m.group(1));
    } else if (md_ul_re().match_start(line, m)) {
      walk.add_item(ListKind::bullet, m.group(1));
    } else if (md_ol_re().match_start(line, m)) {
      walk.add_item(ListKind::numbered, m.group(1));
    } else {
      walk.flush();
      walk.out.emplace_back(line);
    }
    ++i;
  }
  walk.flush();
  return std::move(walk.out);
}

// One scan: each placeholder occurs once and block markup holds none.
std::string restore_blocks(std::string_view text, const std::vector<std::string>& blocks) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = text.find(PLACEHOLDER_START, pos);
    if (at == std::string_view::npos) break;
    std::size_t digits = at + PLACEHOLDER_START.size();
    std::size_t close = text.find('\0', digits);
    std::size_t index = 0;
    for (std::size_t k = digits; k < close; ++k) index = index * 10 + static_cast<std::size_t>(text[k] - '0');
    out.append(text.substr(pos, at - pos));
    out += blocks[index];
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

// Steps 2 to 10 on the already escaped text.
std::string render_escaped(std::string text) {
  std::vector<std::string> blocks;
  text = md_code_block_re().replace_all(text, [&](const RegexMatch& m) {
    blocks.push_back("<pre><code>" + std::string(m.group(1)) + "</code></pre>");
    std::string placeholder(PLACEHOLDER_START);
    placeholder += std::to_string(blocks.size() - 1);
    placeholder += '\0';
    return placeholder;
  });
  text = md_link_re().replace_all(text, "<a href=\"\\2\" target=\"_blank\" rel=\"noopener noreferrer\">\\1</a>");
  text = md_bold_re().replace_all(text, "<strong>\\1</strong>");
  text = md_code_re().replace_all(text, "<code>\\1</code>");

  std::vector<std::string> elements = walk_lines(split_lines(text));
  std::string joined;
  joined.reserve(text.size() + 4 * elements.size());
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) joined += "<br>";
    joined += elements[k];
  }
  return blocks.empty() ? joined : restore_blocks(joined, blocks);
}

}  // namespace

std::vector<std::string> md_table_cells(std::string_view line) {
  std::string trimmed = common::trim(line);
  std::string_view rest = trimmed;
  while (!rest.empty() && rest.front() == '|') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '|') rest.remove_suffix(1);
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = rest.find('|', start);
    cells.push_back(common::trim(rest.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return cells;
    start = bar + 1;
  }
}

std::string render_markdown(std::string_view input) {
  std::string text = escaped_input(input);
  try {
    return render_escaped(text);
  } catch (const std::runtime_error&) {
    // PCRE2 gave up (its match limit) on some pathological text: show the
    // message as plain text rather than fail the whole page.
    std::string out;
    for (char c : text) {
      if (c == '\n') {
        out += "<br>";
      } else {
        out += c;
      }
    }
    return out;
  }
}

}  // namespace dashboard::render
