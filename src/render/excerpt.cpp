// Excerpts: lines are taken one by one from the start of the text, each looked
// at only as far as an excerpt could reach, and reading stops once the excerpt
// is full, so a long document or one without line breaks costs little more
// than a short one.
#include "render/excerpt.hpp"

#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

// The 제목 stands in the 두문, above the 본문; a later line so labelled (a form's
// column head) is no 제목 of the document.
constexpr std::size_t TITLE_SEARCH_LINES = 40;
// More bytes of one line than the excerpt could ever hold (four per character)
// are never needed.
constexpr std::size_t LINE_BYTES = 4 * EXCERPT_CHARS + 64;

// "제목", spaced or not, then a colon, white space or the end of the line.
const common::Regex& title_label_re() {
  static const common::Regex re(R"(^제\s*목(?:\s*[:：]\s*|\s+|$))");
  return re;
}

// The first `max` bytes of `line`, ending before any character they would cut.
std::string_view head_of(std::string_view line, std::size_t max) {
  if (line.size() <= max) return line;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end);
}

// The code point of `bytes`, which hold one encoded character (or not: a bad
// byte stands for U+FFFD).
char32_t code_point(std::string_view bytes) {
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) return static_cast<char32_t>(bytes[0]);
  std::u32string decoded = common::to_u32(bytes);
  return decoded.size() == 1 ? decoded[0] : U'\uFFFD';
}

// The bytes of the character that begins or ends `text` (one for a bad byte).
std::size_t first_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return n <= text.size() && code_point(text.substr(0, n)) != U'\uFFFD' ? n : 1;
}

std::size_t last_length(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t n = text.size() - start;
  return code_point(text.substr(start)) != U'\uFFFD' ? n : 1;
}

// `text` without the white space at its ends, looking only at the ends: the
// whole-text trim of every long line the excerpt passes costs more than the
// rest of a card.
std::string_view trimmed(std::string_view text) {
  while (!text.empty()) {
    std::size_t n = first_length(text);
    if (!common::is_space(code_point(text.substr(0, n)))) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    std::size_t n = last_length(text);
    if (!common::is_space(code_point(text.substr(text.size() - n)))) break;
    text.remove_suffix(n);
  }
  return text;
}

// Takes the next non-empty line off the front of `rest`, trimmed and cut to
// LINE_BYTES; `cut` tells whether it went on beyond them. False at the end.
bool next_line(std::string_view& rest, std::string_view& line, bool& cut) {
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string_view head = head_of(raw, LINE_BYTES);
    cut = head.size() < raw.size();
    line = trimmed(head);
    if (!line.empty()) return true;
  }
  return false;
}

// The lines of the 두문 up to the 제목 (its value included), or none when no
// 제목 line stands among the first lines.
std::size_t lines_before_body(std::string_view detail) {
  std::string_view rest = detail;
  std::string_view line;
  bool cut = false;
  for (std::size_t seen = 0; seen < TITLE_SEARCH_LINES && next_line(rest, line, cut); ++seen) {
    // Most lines do not begin with the label's first character; they need no
    // pattern.
    common::RegexMatch m;
    if (!line.starts_with("제") || !title_label_re().match_start(line, m)) continue;
    // A label alone on its line (a table cell) has its value on the next one.
    const bool label_alone = m.end() == line.size();
    return seen + (label_alone ? 2 : 1);
  }
  return 0;
}

}  // namespace

std::string body_excerpt(std::string_view detail) {
  std::size_t skip = lines_before_body(detail);
  std::string_view rest = detail;
  std::string_view line;
  bool cut = false;
  std::string out;
  std::size_t chars = 0;  // the line feeds between lines not counted
  while (next_line(rest, line, cut)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (chars >= EXCERPT_CHARS) return out + "…";
    if (!out.empty()) out += '\n';
    const std::size_t room = EXCERPT_CHARS - chars;
    const std::size_t length = common::count_code_points(line);
    if (length > room) return out + common::take_code_points(line, room) + "…";
    out += line;
    if (cut) return out + "…";
    chars += length;
  }
  return out;
}

}  // namespace dashboard::render
