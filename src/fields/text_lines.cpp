// Lines of the extracted text, trimmed by the Unicode notion of white space, so
// a line of ideographic or no-break blanks counts as empty like an ASCII one.
#include "fields/text_lines.hpp"

#include "common/utf8.hpp"
#include "common/utf8_codec.hpp"

namespace dashboard::fields {
namespace {

using common::detail::decode_one;

// The code point that ends at byte `end` (exclusive) and where it starts;
// false for bytes that do not end a valid sequence.
bool decode_before(std::string_view s, std::size_t end, std::size_t& start, char32_t& cp) {
  std::size_t lead = end;
  // Walks back over continuation bytes (10xxxxxx) to the lead byte, at most four bytes because no
  // UTF-8 sequence is longer.
  for (int k = 0; k < 4 && lead > 0; ++k) {
    --lead;
    if ((static_cast<unsigned char>(s[lead]) & 0xC0) != 0x80) {
      std::size_t n = decode_one(s, lead, cp);
      // The sequence must end exactly at `end`: in "a" followed by a stray 0x80, the lead found is
      // "a" with length 1, one byte short, so the tail is rejected.
      if (n == 0 || lead + n != end) return false;
      start = lead;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view trim_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    std::size_t n = decode_one(text, begin, cp);
    // Undecodable bytes stop the trimming and stay in the line.
    if (n == 0 || !common::is_space(cp)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = 0;
    char32_t cp = 0;
    if (!decode_before(text, end, start, cp) || start < begin || !common::is_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = decode_one(text, i, cp);
    // A byte that does not decode is copied as it is, and stepping by one keeps the loop moving.
    if (n == 0) {
      out += text[i++];
      continue;
    }
    if (!common::is_space(cp)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

Lines::Lines(std::string_view text) {
  std::size_t start = 0;
  // `<=` lets the empty piece after a final break count: "a\n" gives two lines, and an empty text
  // gives one.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines_.push_back(trim_view(text.substr(start, end - start)));
    // Takes "\r\n" as one break; otherwise each would add a blank line and use up the search
    // windows.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::size_t Lines::next_filled(std::size_t i, std::size_t window) const {
  // Blank lines use up the window too: from 4 with window 3, only 5, 6 and 7 are looked at.
  for (std::size_t j = i + 1; j < lines_.size() && j <= i + window; ++j) {
    if (!lines_[j].empty()) return j;
  }
  return NONE;
}

std::size_t Lines::previous_filled(std::size_t i, std::size_t window) const {
  for (std::size_t k = 1; k <= window && k <= i; ++k) {
    if (!lines_[i - k].empty()) return i - k;
  }
  return NONE;
}

std::size_t Lines::nth_filled(std::size_t n) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // `n` drops only on filled lines, since `&&` skips the decrement for blank ones.
    if (!lines_[i].empty() && n-- == 0) return i;
  }
  return lines_.size();
}

std::string source_text(std::string_view line) { return common::take_code_points(line, MAX_SOURCE_CHARS); }

std::string joined_source(std::string_view label_line, std::string_view value_line) {
  std::string both(label_line);
  both += ' ';
  both += value_line;
  // The cut comes after joining, so a label line of 300 code points leaves nothing of the value.
  return source_text(both);
}

}  // namespace dashboard::fields
