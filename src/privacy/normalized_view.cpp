// The normalised view. One walk over the code points; the characters of most
// documents (ASCII, Hangul syllables, CJK ideographs) read as themselves and are
// copied in runs, so a text without anything to change costs one copy and an
// empty run table.
#include "privacy/normalized_view.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/utf8_codec.hpp"

namespace dashboard::privacy {
namespace {

using common::detail::append_utf8;
using common::detail::decode_one;

const icu::Normalizer2& nfkc() {
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || n == nullptr) {
      throw std::runtime_error(std::string("the Unicode library has no NFKC data: ") + u_errorName(status));
    }
    return n;
  }();
  return *instance;
}

bool is_dash(char32_t cp) {
  return (cp >= 0x2010 && cp <= 0x2015) || cp == 0x2212 || cp == 0xFE63 || cp == 0xFF0D;
}

bool is_decimal_digit(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER; }

// Hangul compatibility letters, as the keyboard types them; NFKC would make
// them conjoining letters, which no pattern reads and which hide ㅡ, a dash
// look-alike of the resident-number separator. U+3164, the filler, is not here.
bool is_hangul_letter(char32_t cp) { return (cp >= 0x3131 && cp <= 0x3163) || (cp >= 0x3165 && cp <= 0x318E); }

// Characters that certainly read as themselves, checked before any lookup.
bool reads_as_itself(char32_t cp) {
  return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x4E00 && cp <= 0x9FFF) || is_hangul_letter(cp);
}

void append_plain(std::string& out, char32_t cp) {
  if (is_dash(cp)) {
    out += '-';
  } else if (is_decimal_digit(cp)) {
    out += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cp)));
  } else {
    append_utf8(out, cp);
  }
}

// The compatibility forms of the characters that documents hold most often,
// known without a lookup: the spaces, the dashes and the full-width forms of
// ASCII. Writes it to `out`; false for any other character.
bool common_form(char32_t cp, std::string& out) {
  if (cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000) {
    out += ' ';
  } else if (is_dash(cp)) {
    out += '-';
  } else if (cp >= 0xFF01 && cp <= 0xFF5E) {
    out += static_cast<char>(cp - 0xFEE0);
  } else {
    return false;
  }
  return true;
}

// Writes the view of one code point to `out`; false when it reads as itself.
bool view_of(char32_t cp, std::string& out) {
  if (common_form(cp, out)) return true;
  const auto c = static_cast<UChar32>(cp);
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(c) == U_FORMAT_CHAR) return true;
  if (is_decimal_digit(cp)) {
    if (cp < 0x80) return false;
    append_plain(out, cp);
    return true;
  }
  icu::UnicodeString mapping;
  if (is_hangul_letter(cp) || !nfkc().getDecomposition(c, mapping)) {
    if (!is_dash(cp)) return false;
    out += '-';
    return true;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString form = nfkc().normalize(icu::UnicodeString(c), status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("NFKC failed: ") + u_errorName(status));
  std::u32string code_points;
  for (int32_t i = 0; i < form.length();) {
    UChar32 each;
    U16_NEXT(form.getBuffer(), i, form.length(), each);
    // A character that is not a digit never becomes one: ① or ² beside a
    // number would otherwise lengthen it and hide it from the patterns.
    if (is_decimal_digit(static_cast<char32_t>(each))) return false;
    code_points += static_cast<char32_t>(each);
  }
  if (code_points.size() == 1 && code_points[0] == cp) return false;
  for (char32_t each : code_points) append_plain(out, each);
  return true;
}

void add_changed(NormalizedView& view, std::size_t original_begin, std::size_t original_width, std::size_t view_width) {
  const std::size_t view_begin = view.text.size();
  if (!view.changed.empty()) {
    ChangedRun& last = view.changed.back();
    if (last.view_width == view_width && last.original_width == original_width &&
        last.view_begin + std::size_t{last.count} * last.view_width == view_begin &&
        last.original_begin + std::size_t{last.count} * last.original_width == original_begin &&
        last.count < std::numeric_limits<std::uint32_t>::max()) {
      ++last.count;
      return;
    }
  }
  view.changed.push_back({view_begin, original_begin, 1, static_cast<std::uint8_t>(view_width),
                          static_cast<std::uint8_t>(original_width)});
}

std::size_t view_end(const ChangedRun& run) { return run.view_begin + std::size_t{run.count} * run.view_width; }
std::size_t original_end(const ChangedRun& run) {
  return run.original_begin + std::size_t{run.count} * run.original_width;
}

// The last run that begins at or before view byte `at`, or nothing.
const ChangedRun* run_at_or_before(const NormalizedView& view, std::size_t at) {
  auto after = std::upper_bound(view.changed.begin(), view.changed.end(), at,
                                [](std::size_t pos, const ChangedRun& run) { return pos < run.view_begin; });
  return after == view.changed.begin() ? nullptr : &*(after - 1);
}

// The original character that holds view byte `at`: its begin and end.
std::pair<std::size_t, std::size_t> original_character(const NormalizedView& view, std::size_t at) {
  const ChangedRun* run = run_at_or_before(view, at);
  if (run == nullptr) return {at, at + 1};
  if (at < view_end(*run)) {
    const std::size_t k = (at - run->view_begin) / run->view_width;
    const std::size_t begin = run->original_begin + k * run->original_width;
    return {begin, begin + run->original_width};
  }
  const std::size_t begin = original_end(*run) + (at - view_end(*run));
  return {begin, begin + 1};
}

}  // namespace

NormalizedView normalized_view(std::string_view original) {
  NormalizedView view;
  view.text.reserve(original.size());
  std::string form;
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < original.size()) {
    const auto b0 = static_cast<unsigned char>(original[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t len = decode_one(original, i, cp);
    if (len == 0 || reads_as_itself(cp)) {
      i += len == 0 ? 1 : len;
      continue;
    }
    form.clear();
    if (!view_of(cp, form)) {
      i += len;
      continue;
    }
    view.text.append(original, copied, i - copied);
    add_changed(view, i, len, form.size());
    view.text += form;
    i += len;
    copied = i;
  }
  view.text.append(original, copied, original.size() - copied);
  return view;
}

std::pair<std::size_t, std::size_t> original_span(const NormalizedView& view, std::size_t begin, std::size_t end) {
  return {original_character(view, begin).first, original_character(view, end - 1).second};
}

}  // namespace dashboard::privacy
