// A 붙임 block: the label, then either one name or items numbered 1, 2, 3 in
// turn. Its names count only when the block looks like one: numbered from 1,
// or a single name that ends with its count ("1부") or with the "끝." of the
// 본문.
#include "fields/attachments.hpp"

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

constexpr std::size_t MAX_NAME_CHARS = 200;
// How many lines before the "끝." the 붙임 label may stand.
constexpr std::size_t BLOCK_WINDOW = 40;

// The item number at the start of `line`, 0 when it has none; `rest` gets what follows.
int item_number(std::string_view line, std::string_view& rest) {
  static const Regex re(R"(^([0-9]{1,2})\s*[.)]\s*)");
  RegexMatch m;
  if (!re.match_start(line.substr(0, 16), m)) return 0;
  rest = line.substr(m.end());
  return std::stoi(std::string(m.group(1)));
}

bool closes(std::string_view text) { return text.ends_with("끝.") || text.ends_with("끝 ."); }

// The name without the 본문's "끝." and its last dot.
std::string_view cleaned(std::string_view name) {
  name = trim_view(name);
  if (name.ends_with("끝.")) name = trim_view(name.substr(0, name.size() - std::string_view("끝.").size()));
  if (name.ends_with("끝 .")) name = trim_view(name.substr(0, name.size() - std::string_view("끝 .").size()));
  while (name.ends_with(".")) name = trim_view(name.substr(0, name.size() - 1));
  return name;
}

bool has_letter(std::string_view name) {
  static const Regex re(R"([\p{L}\p{N}])");
  return re.search(name);
}

bool ends_with_count(std::string_view name) {
  static const Regex re(R"([0-9]+\s*(?:부|매|권|장|식|건|개|쪽|면)(?:씩)?$)");
  return re.search(name);
}

void keep(std::vector<std::string>& names, std::string_view name) {
  name = cleaned(name);
  if (names.size() < MAX_ATTACHMENTS && !name.empty() && has_letter(name)) {
    names.push_back(common::take_code_points(name, MAX_NAME_CHARS));
  }
}

// The block whose label is on line `i`; empty when it is no 붙임 block.
std::vector<std::string> block_at(const Lines& lines, std::size_t i) {
  std::optional<std::string_view> rest = after_label(lines[i], "붙임");
  if (!rest) return {};
  std::size_t at = i;
  std::string_view first = *rest;
  if (first.empty()) {
    at = lines.next_filled(i, 2);
    if (at == NONE) return {};
    first = lines[at];
  }
  std::vector<std::string> names;
  std::string_view item;
  if (item_number(first, item) != 1) {
    if (!ends_with_count(cleaned(first)) && !closes(first)) return {};
    keep(names, first);
    return names;
  }
  keep(names, item);
  for (int expected = 2; !closes(item);) {
    std::size_t next = lines.next_filled(at, 2);
    if (next == NONE || item_number(lines[next], item) != expected) break;
    keep(names, item);
    at = next;
    ++expected;
  }
  return names;
}

}  // namespace

std::vector<std::string> read_attachments(const Lines& lines, const Layout& layout) {
  std::size_t from = 0, to = lines.size();
  if (layout.end_mark != NONE) {
    from = layout.end_mark >= BLOCK_WINDOW ? layout.end_mark - BLOCK_WINDOW : 0;
    to = layout.end_mark + 1;
  }
  for (std::size_t i = from; i < to; ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> names = block_at(lines, i);
    if (!names.empty()) return names;
  }
  return {};
}

}  // namespace dashboard::fields
