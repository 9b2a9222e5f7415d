// Unicode text helpers over UTF-8 strings, backed by ICU. Every function accepts
// any bytes: invalid sequences are never an error, they are replaced or skipped
// as each contract says.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::common {

bool is_valid_utf8(std::string_view bytes);

// Returns the text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string make_valid_utf8(std::string_view bytes);

// Text that a terminal shows as it stands: valid UTF-8 (as make_valid_utf8)
// with every control character, C0 (line breaks and escape included), DEL and
// C1, written out as a backslash escape (\x1b, \u009b), so that a name cannot
// move the cursor, clear the screen or start a line of its own.
std::string printable_text(std::string_view bytes);

// Full Unicode lower-casing with the root locale (locale-independent).
std::string to_lower(std::string_view text);

// True iff the code point is white space: the Unicode White_Space property plus
// the four ASCII separators U+001C to U+001F.
bool is_space(char32_t cp);

// Removes white space (as is_space) at both ends.
std::string trim(std::string_view text);

// Maximal runs of characters that are not white space, in order.
std::vector<std::string> split_on_space(std::string_view text);

// Number of code points; an invalid byte counts as one.
std::size_t count_code_points(std::string_view text);

// The first `n` code points (the whole text when it is shorter).
std::string take_code_points(std::string_view text, std::size_t n);

// Decodes the UTF-8 text into code points; each invalid byte becomes U+FFFD.
std::u32string to_u32(std::string_view text);
std::string from_u32(std::u32string_view text);

// Reads a decimal whole number: white space around it, an optional sign, then
// one or more decimal digits of any script (read by their value). Returns
// nothing for anything else or on overflow of 64 bits.
std::optional<long long> parse_decimal_int(std::string_view text);

// Reads a decimal number with an optional fraction and exponent (ASCII or
// Unicode digits), white space around it allowed. Nothing when it does not parse.
std::optional<double> parse_decimal_number(std::string_view text);

}  // namespace dashboard::common
