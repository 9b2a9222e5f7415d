// The birth-date and line rules of the resident-number mask. Blanks and line
// breaks are the sets that the shape's \h and \R match, so the rules and the
// pattern agree on what a line is.
#include "privacy/resident_number.hpp"

#include "common/utf8_codec.hpp"
#include "privacy/privacy.hpp"

namespace dashboard::privacy {
namespace {

using common::detail::decode_one;

// The range from '\n' to '\r' takes in line feed, vertical tab, form feed and carriage return. A
// CR LF pair needs no special case, since the scans below stop at the first break they meet.
bool is_line_break(char32_t cp) {
  return (cp >= '\n' && cp <= '\r') || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

bool is_blank(char32_t cp) {
  return cp == '\t' || cp == ' ' || cp == 0xA0 || cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Checks neither bounds nor digits, so the caller must have done both, as is_birth_date does
// first: in "900215", offset 2 gives 0 * 10 + 2 = 2.
int two_digits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

// The length of the character that ends at byte `end`, or 0 when the bytes
// there form none.
std::size_t character_before(std::string_view s, std::size_t end, char32_t& cp) {
  // Works backwards by trying each UTF-8 length and accepting one only when decoding uses up
  // exactly the bytes to `end`. For U+3000, which takes three bytes, lengths 1 and 2 start inside
  // the character and fail, and length 3 fits.
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    if (decode_one(s, end - len, cp) == len) return len;
  }
  return 0;
}

// The start of the text counts as a line start. Bytes that do not decode count as content, so they
// make the answer false.
bool only_blanks_back_to_line_start(std::string_view s, std::size_t pos) {
  while (pos > 0) {
    char32_t cp;
    const std::size_t len = character_before(s, pos, cp);
    if (len == 0 || !(is_blank(cp) || is_line_break(cp))) return false;
    if (is_line_break(cp)) return true;
    pos -= len;
  }
  return true;
}

bool only_blanks_on_to_line_end(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    char32_t cp;
    const std::size_t len = decode_one(s, pos, cp);
    if (len == 0 || !(is_blank(cp) || is_line_break(cp))) return false;
    if (is_line_break(cp)) return true;
    pos += len;
  }
  return true;
}

// Whether the separator holds a line break, and whether it is white space only.
struct SeparatorKind {
  bool line_break = false;
  bool white_only = true;
};

SeparatorKind kind_of(std::string_view separator) {
  SeparatorKind kind;
  for (std::size_t i = 0; i < separator.size();) {
    char32_t cp;
    const std::size_t len = decode_one(separator, i, cp);
    // Malformed bytes are not white space. The scan ends here because there is no length to step
    // by, keeping only a line break already seen.
    if (len == 0) return {kind.line_break, false};
    if (is_line_break(cp)) {
      kind.line_break = true;
    } else if (!is_blank(cp)) {
      kind.white_only = false;
    }
    i += len;
  }
  return kind;
}

}  // namespace

bool is_birth_date(std::string_view yymmdd, char gender_digit) {
  if (yymmdd.size() != 6) return false;
  for (char c : yymmdd) {
    if (c < '0' || c > '9') return false;
  }
  int century;
  switch (gender_digit) {
    // The century matters only for 29 February: "000229" is a date with gender digit 3, as 2000 is
    // a leap year, but not with 1, as 1900 is none.
    case '1': case '2': case '5': case '6': century = 1900; break;
    case '3': case '4': case '7': case '8': century = 2000; break;
    default: return false;
  }
  const int year = century + two_digits(yymmdd, 0);
  const int month = two_digits(yymmdd, 2);
  const int day = two_digits(yymmdd, 4);
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool withholds_as_resident_number(const common::RegexMatch& m) {
  if (!rrn_checksum_valid(m.group())) return false;
  const std::string_view separator = m.group(2);
  // These separators need no birth date once the check digit is right; other separators go on to
  // the date test.
  if (separator.empty() || separator == "-" || separator == " ") return true;
  const std::string_view second = m.group(3);
  return !second.empty() && is_birth_date(m.group(1), second[0]);
}

bool masks_as_resident_number(std::string_view view, const common::RegexMatch& m) {
  const std::string_view second = m.group(3);
  if (second.empty() || !is_birth_date(m.group(1), second[0])) return false;
  const SeparatorKind separator = kind_of(m.group(2));
  // Without a line break the separator may hold other characters. With one, the white space test
  // and both line scans must pass.
  if (!separator.line_break) return true;
  return separator.white_only && only_blanks_back_to_line_start(view, m.begin(1)) &&
         only_blanks_on_to_line_end(view, m.end(3));
}

}  // namespace dashboard::privacy
