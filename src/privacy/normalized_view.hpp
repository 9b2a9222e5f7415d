// The text as the filter's patterns read it: each code point by its compatibility
// form, so that full-width digits, other dashes and other spaces read as the
// plain ones, and invisible characters read as nothing. Every byte of the view
// maps back to whole characters of the original, so what a pattern finds in the
// view is withheld or masked as the original's span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <deque>

namespace dashboard::privacy {

// A run of consecutive original characters that the view changed, each of the
// same width in the original and in the view (zero in the view: removed).
struct ChangedRun {
  std::size_t view_begin;
  std::size_t original_begin;
  std::uint32_t count;
  std::uint8_t view_width;
  std::uint8_t original_width;
};

struct NormalizedView {
  std::string text;
  // In order; between two runs, and before the first, the view is the original
  // byte for byte. Empty when the view is the original itself.
  std::deque<ChangedRun> changed;
};

// Reads each code point of `original` as:
//   - nothing, when it is invisible (a format character or any other default-
//     ignorable one: zero-width spaces and joiners, the soft hyphen, bidi marks,
//     Hangul fillers);
//   - its ASCII digit, when it is a decimal digit of any script;
//   - its NFKC form otherwise, taken one code point at a time, except that a
//     character that is not a decimal digit never becomes one (a list marker
//     such as ① or a superscript stays, so that it cannot join a number beside
//     it) and Hangul letters keep the form they were typed in;
//   - a hyphen-minus for each dash (U+2010 to U+2015, U+2212, U+FE63, U+FF0D)
//     in that form.
// Line ends stay as they are, so a line of the view is a line of the original.
// Invalid UTF-8 is kept byte for byte. Throws std::runtime_error when the
// Unicode library has no NFKC data.
NormalizedView normalized_view(std::string_view original);

// The bytes of the original that the view's bytes [begin, end) were read from:
// whole characters, so a view byte inside a character's expansion stands for
// all of it. REQUIRES: begin < end <= view.text.size().
std::pair<std::size_t, std::size_t> original_span(const NormalizedView& view, std::size_t begin, std::size_t end);

}  // namespace dashboard::privacy
