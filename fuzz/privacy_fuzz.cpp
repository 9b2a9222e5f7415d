// sanitize_for_ai on any bytes. A passed text never holds a resident
// registration number with a right check digit, not even one that masking
// freed from a neighbouring digit (every candidate of the block pattern's shape
// is found by a scan of its own, not by the filter's regex); the reasons are
// distinct mask labels in table order, and a text with no reason comes back
// unchanged.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "privacy/privacy.hpp"

namespace {

using namespace dashboard;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the character ending right before byte `at` is a decimal digit of
// any script; bytes that do not form a character are no digit.
bool digit_before(std::string_view s, std::size_t at) {
  if (at == 0) return false;
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, i, c);
  return c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool digit_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return false;
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

// The first well-formed resident registration number in `s`: six ASCII digits,
// an optional hyphen or blank, a digit 1 to 8 and six digits, with no digit of
// any script on either side, whose check digit is right.
std::optional<std::string_view> valid_rrn_in(std::string_view s) {
  for (std::size_t i = 0; i + 13 <= s.size(); ++i) {
    if (!is_ascii_digit(s[i]) || digit_before(s, i)) continue;
    std::size_t k = i;
    while (k < i + 6 && k < s.size() && is_ascii_digit(s[k])) ++k;
    if (k != i + 6) continue;
    for (bool separated : {false, true}) {
      std::size_t j = k;
      if (separated) {
        if (j >= s.size() || (s[j] != '-' && s[j] != ' ')) continue;
        ++j;
      }
      if (j + 7 > s.size() || s[j] < '1' || s[j] > '8') continue;
      std::size_t end = j;
      while (end < j + 7 && is_ascii_digit(s[end])) ++end;
      if (end != j + 7 || digit_at(s, end)) continue;
      std::string_view candidate = s.substr(i, end - i);
      if (privacy::rrn_checksum_valid(candidate)) return candidate;
    }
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
    std::size_t digits = std::count_if(input.begin(), input.end(), is_ascii_digit);
    fuzz::check(digits >= 13, "withheld a text with fewer than thirteen digits", input);
    return 0;
  }
  if (auto rrn = valid_rrn_in(*result.text)) {
    fuzz::fail("a passed text holds a resident registration number with a right check digit", *result.text);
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
