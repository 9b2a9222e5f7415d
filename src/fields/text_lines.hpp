// The text as the reader walks it: one trimmed line per paragraph or table
// cell, in order, blank lines kept so that positions stay those of the text.
// Every view points into the text it was made from; nothing is copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::fields {

inline constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// The longest line the reader keeps as a value's or a deadline's source, in
// code points: a line, never a paragraph.
inline constexpr std::size_t MAX_SOURCE_CHARS = 300;
// The longest value, in code points: a long list of addressees fits; a longer
// "value" is a paragraph that no cell holds.
inline constexpr std::size_t MAX_VALUE_CHARS = 1000;

// `text` without white space (Unicode White_Space) at either end.
std::string_view trim_view(std::string_view text);

// `text` with every white-space character removed: how a label or a name
// written with blanks between its letters ("제  목", "마 포 소 방 서 장") reads.
std::string compact(std::string_view text);

class Lines {
 public:
  // Splits at "\n", "\r\n" and "\r"; each line trimmed. The lines point into
  // `text`, which must outlive them (a temporary string would not).
  explicit Lines(std::string_view text);
  explicit Lines(const char* text) : Lines(std::string_view(text)) {}
  explicit Lines(std::string&& text) = delete;

  std::size_t size() const { return lines_.size(); }
  std::string_view operator[](std::size_t i) const { return lines_[i]; }

  // The first non-empty line after `i` (`i` itself not counted), looking at no
  // more than `window` lines; NONE when there is none.
  std::size_t next_filled(std::size_t i, std::size_t window = 3) const;
  // The last non-empty line before `i`, looking at no more than `window` lines.
  std::size_t previous_filled(std::size_t i, std::size_t window = 3) const;
  // The index of the `n`-th non-empty line (from 0), or size() when there are fewer.
  std::size_t nth_filled(std::size_t n) const;

 private:
  std::vector<std::string_view> lines_;
};

// A line as the reader keeps it for a source: cut to MAX_SOURCE_CHARS code
// points (never inside a character).
std::string source_text(std::string_view line);

// A label's line and its value's line (a table cell's value may stand on the
// line after its label), joined by one blank, then cut like source_text.
std::string joined_source(std::string_view label_line, std::string_view value_line);

}  // namespace dashboard::fields
