// sanitize_for_ai on any bytes. The normalised view of a passed text never
// holds a resident registration number with a right check digit (written
// plainly, or else with a birth date as its first half), nor one that
// the resident-number mask takes (a birth date, on one line or as two whole
// lines), not even one that masking freed from a neighbouring digit: every
// candidate of the shape is found by a scan of its own, not by the filter's
// regex. The reasons are distinct mask labels in table order, and a text with
// no reason comes back unchanged.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.hpp"
#include "privacy/normalized_view.hpp"
#include "privacy/privacy.hpp"

namespace {

using namespace dashboard;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The code point at byte `at` and its length; a byte that starts no character
// is U_SENTINEL of length one.
UChar32 code_point_at(std::string_view s, std::size_t at, std::size_t& len) {
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  len = static_cast<std::size_t>(i) - at;
  return c;
}

// The code point that ends right before byte `at`, and its length.
UChar32 code_point_before(std::string_view s, std::size_t at, std::size_t& len) {
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, i, c);
  len = at - static_cast<std::size_t>(i);
  return c;
}

bool is_digit(UChar32 c) { return c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

// PCRE2's \h and \R, one character at a time (CR LF is taken as one below).
bool is_blank(UChar32 c) {
  return c == '\t' || c == ' ' || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}
bool is_line_break(UChar32 c) { return (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool is_dash_or_dot(UChar32 c) {
  return c == '-' || c == '.' || c == 0x3161 || c == 0x4E00 || c == 0x2500 || c == '~';
}

bool digit_before(std::string_view s, std::size_t at) {
  if (at == 0) return false;
  std::size_t len;
  return is_digit(code_point_before(s, at, len));
}

bool digit_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return false;
  std::size_t len;
  return is_digit(code_point_at(s, at, len));
}

// Whether nothing but blanks stands between `at` and the line's end (forward)
// or start (backward).
bool blank_to_line_end(std::string_view s, std::size_t at) {
  while (at < s.size()) {
    std::size_t len;
    UChar32 c = code_point_at(s, at, len);
    if (is_line_break(c)) return true;
    if (!is_blank(c)) return false;
    at += len;
  }
  return true;
}

bool blank_to_line_start(std::string_view s, std::size_t at) {
  while (at > 0) {
    std::size_t len;
    UChar32 c = code_point_before(s, at, len);
    if (is_line_break(c)) return true;
    if (!is_blank(c)) return false;
    at -= len;
  }
  return true;
}

bool is_date(std::string_view d, char gender) {
  int year = (d[0] - '0') * 10 + (d[1] - '0');
  int month = (d[2] - '0') * 10 + (d[3] - '0');
  int day = (d[4] - '0') * 10 + (d[5] - '0');
  if (gender == '1' || gender == '2' || gender == '5' || gender == '6') {
    year += 1900;
  } else {
    year += 2000;
  }
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  if (month == 2 && day == 29) return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return true;
}

struct Separator {
  std::size_t end;
  bool line_break = false;
  bool dash = false;
};

// Reads blanks, at most one line break and at most one dash or dot, in any
// order, from `at`.
Separator read_separator(std::string_view s, std::size_t at) {
  Separator sep{at};
  while (sep.end < s.size()) {
    std::size_t len;
    UChar32 c = code_point_at(s, sep.end, len);
    if (is_blank(c)) {
      sep.end += len;
    } else if (is_line_break(c) && !sep.line_break) {
      sep.line_break = true;
      sep.end += (c == '\r' && sep.end + 1 < s.size() && s[sep.end + 1] == '\n') ? 2 : len;
    } else if (is_dash_or_dot(c) && !sep.dash) {
      sep.dash = true;
      sep.end += len;
    } else {
      break;
    }
  }
  return sep;
}

// The first number of the resident-number shape in `view` that the filter
// withholds or masks, described for the failure.
std::optional<std::string> number_left_in(std::string_view view) {
  for (std::size_t i = 0; i + 13 <= view.size(); ++i) {
    if (!is_ascii_digit(view[i]) || digit_before(view, i)) continue;
    std::size_t k = i;
    while (k < i + 6 && is_ascii_digit(view[k])) ++k;
    if (k != i + 6) continue;
    const Separator sep = read_separator(view, k);
    const std::size_t j = sep.end;
    if (j + 7 > view.size() || view[j] < '1' || view[j] > '8') continue;
    std::size_t end = j;
    while (end < j + 7 && is_ascii_digit(view[end])) ++end;
    if (end != j + 7 || digit_at(view, end)) continue;
    const std::string candidate(view.substr(i, end - i));
    const std::string_view between = view.substr(k, j - k);
    const bool plain = between.empty() || between == "-" || between == " ";
    const bool dated = is_date(view.substr(i, 6), view[j]);
    if (privacy::rrn_checksum_valid(candidate) && (plain || dated)) return "a right check digit: " + candidate;
    const bool one_line = !sep.line_break;
    const bool two_cells = sep.line_break && !sep.dash && blank_to_line_start(view, i) && blank_to_line_end(view, end);
    if (dated && (one_line || two_cells)) return "a birth date: " + candidate;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  privacy::FilterResult result = privacy::sanitize_for_ai(input);
  if (!result.text) {
    fuzz::check(result.reasons.size() == 1 && result.reasons[0] == "resident_id", "withheld without its one reason");
    // The number may be one that only masking left standing alone, but its
    // thirteen digits were in the input.
    const std::string view = privacy::normalized_view(input).text;
    std::size_t digits = std::count_if(view.begin(), view.end(), is_ascii_digit);
    fuzz::check(digits >= 13, "withheld a text with fewer than thirteen digits", input);
    return 0;
  }
  if (auto number = number_left_in(privacy::normalized_view(*result.text).text)) {
    fuzz::fail(("a passed text holds a resident registration number with " + *number).c_str(), *result.text);
  }
  std::size_t next = 0;
  for (const std::string& reason : result.reasons) {
    while (next < privacy::MASK_PATTERNS.size() && privacy::MASK_PATTERNS[next].label != reason) ++next;
    fuzz::check(next < privacy::MASK_PATTERNS.size(), "reasons are not distinct mask labels in table order");
    ++next;
  }
  if (result.reasons.empty()) fuzz::check(*result.text == input, "a text with no reason was changed", input);
  return 0;
}
