// Unicode text helpers. Decoding is done by hand so that invalid bytes are
// handled the same way everywhere; case mapping and character properties come
// from ICU.
#include "common/utf8.hpp"

#include "common/utf8_codec.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DASHBOARD_UTF8_SSE2 1
#endif

namespace dashboard::common {
namespace {

using detail::append_utf8;
using detail::decode_one;
using detail::REPLACEMENT;

// Calls f(code point, begin, end) for each code point; invalid bytes are passed
// one at a time as U+FFFD.
template <typename F>
void for_each_cp(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp;
    std::size_t len = decode_one(s, i, cp);
    if (len == 0) {
      cp = REPLACEMENT;
      len = 1;
    }
    f(cp, i, i + len);
    i += len;
  }
}

#if DASHBOARD_UTF8_SSE2

// How many of the sixteen bytes at `p` are certainly valid UTF-8 that ends at a
// character boundary, looking only for ASCII and the three-byte sequences whose
// lead is E1 to EC, EE or EF (any two continuation bytes make a valid one);
// 0 when the first character needs the careful path. REQUIRES: `p` is at a
// character boundary.
std::size_t valid_block_prefix(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
  if (high == 0) return 16;
  auto in_range = [&](unsigned char lo, unsigned char hi) {
    __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_subs_epu8(offset, _mm_set1_epi8(static_cast<char>(hi - lo))), _mm_setzero_si128());
  };
  const auto c = static_cast<unsigned>(_mm_movemask_epi8(in_range(0x80, 0xBF)));
  const auto l = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(in_range(0xE1, 0xEC), in_range(0xEE, 0xEF))));
  const unsigned trouble = (high & ~c & ~l) | ((c ^ ((l << 1) | (l << 2))) & 0xFFFF);
  if (trouble == 0) return (l & 0x8000) ? 15 : (l & 0x4000) ? 14 : 16;
  auto k = static_cast<std::size_t>(std::countr_zero(trouble));
  // A sequence that a lead just before k begins is not valid: stop at its lead.
  if (k >= 1 && (l >> (k - 1)) & 1) return k - 1;
  if (k >= 2 && (l >> (k - 2)) & 1) return k - 2;
  return k;
}

#endif

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // The well-formed sequences byte by byte (no overlong forms, no surrogates,
  // nothing above U+10FFFF): the same verdict as decode_one, without building
  // code points, since every page render checks megabytes of document text.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  auto is_cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p < end) {
#if DASHBOARD_UTF8_SSE2
    if (end - p >= 16) {
      std::size_t valid = valid_block_prefix(p);
      if (valid > 0) {
        p += valid;
        continue;
      }
    }
#else
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
#endif
    unsigned char b = *p;
    if (b < 0x80) {
      ++p;
    } else if (b < 0xC2) {
      return false;
    } else if (b < 0xE0) {
      if (end - p < 2 || !is_cont(p[1])) return false;
      p += 2;
    } else if (b < 0xF0) {
      if (end - p < 3 || !is_cont(p[1]) || !is_cont(p[2])) return false;
      if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return false;
      p += 3;
    } else if (b < 0xF5) {
      if (end - p < 4 || !is_cont(p[1]) || !is_cont(p[2]) || !is_cont(p[3])) return false;
      if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::string make_valid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for_each_cp(bytes, [&](char32_t cp, std::size_t, std::size_t) { append_utf8(out, cp); });
  return out;
}

std::string printable_text(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for_each_cp(bytes, [&](char32_t cp, std::size_t, std::size_t) {
    if (cp < 0x20 || cp == 0x7F) {
      out += "\\x";
      out += HEX[cp >> 4];
      out += HEX[cp & 0xF];
    } else if (cp >= 0x80 && cp <= 0x9F) {
      out += "\\u00";
      out += HEX[cp >> 4];
      out += HEX[cp & 0xF];
    } else {
      append_utf8(out, cp);
    }
  });
  return out;
}

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for_each_cp(text, [&](char32_t cp, std::size_t, std::size_t) { out += cp; });
  return out;
}

std::string from_u32(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append_utf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? REPLACEMENT : cp);
  return out;
}

std::string to_lower(std::string_view text) {
  // Code point by code point with the simple mapping, which equals the full
  // root-locale mapping for every character but two: U+0130 (two code points)
  // and the capital sigma (its form depends on the neighbours). Text holding
  // either, or invalid bytes, goes through ICU's whole-string mapping. Runs of
  // characters that stay the same are copied whole.
  const char* s = text.data();
  const std::size_t n = text.size();
  std::string out;
  out.reserve(n);
  std::size_t run = 0, i = 0;
  auto replace_with = [&](char32_t lower, std::size_t len) {
    out.append(s + run, i - run);
    append_utf8(out, lower);
    run = i + len;
  };
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 'A' && b <= 'Z') replace_with(b - 'A' + 'a', 1);
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t len;
    auto b1 = static_cast<unsigned char>(i + 1 < n ? s[i + 1] : 0);
    auto b2 = static_cast<unsigned char>(i + 2 < n ? s[i + 2] : 0);
    if ((b & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
      // Three bytes: Hangul, CJK and most punctuation of the documents.
      cp = (static_cast<char32_t>(b & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
      len = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    } else {
      len = decode_one(text, i, cp);
    }
    if (len == 0 || cp == 0x130 || cp == 0x3A3) {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(make_valid_utf8(text)));
      u.toLower(icu::Locale::getRoot());
      std::string whole;
      u.toUTF8String(whole);
      return whole;
    }
    // Hangul syllables, the bulk of the documents, have no case.
    if (cp < 0xAC00 || cp > 0xD7A3) {
      auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
      if (lower != cp) replace_with(lower, len);
    }
    i += len;
  }
  out.append(s + run, n - run);
  return out;
}

bool is_space(char32_t cp) {
  if (cp >= 0x1C && cp <= 0x1F) return true;
  return u_isUWhiteSpace(static_cast<UChar32>(cp));
}

std::string trim(std::string_view text) {
  std::size_t first = text.size(), last = 0;
  for_each_cp(text, [&](char32_t cp, std::size_t b, std::size_t e) {
    if (!is_space(cp)) {
      if (first == text.size()) first = b;
      last = e;
    }
  });
  if (first == text.size()) return {};
  return std::string(text.substr(first, last - first));
}

std::vector<std::string> split_on_space(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = std::string_view::npos;
  for_each_cp(text, [&](char32_t cp, std::size_t b, std::size_t) {
    if (is_space(cp)) {
      if (start != std::string_view::npos) out.emplace_back(text.substr(start, b - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = b;
    }
  });
  if (start != std::string_view::npos) out.emplace_back(text.substr(start));
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  for_each_cp(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

std::string take_code_points(std::string_view text, std::size_t n) {
  std::size_t count = 0, end = 0;
  std::size_t i = 0;
  while (i < text.size() && count < n) {
    char32_t cp;
    std::size_t len = decode_one(text, i, cp);
    i += len == 0 ? 1 : len;
    ++count;
    end = i;
  }
  return std::string(text.substr(0, end));
}

std::optional<long long> parse_decimal_int(std::string_view text) {
  std::u32string s = to_u32(trim(text));
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) {
    negative = s[i] == U'-';
    ++i;
  }
  if (i == s.size()) return std::nullopt;
  unsigned long long value = 0;
  const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
  for (; i < s.size(); ++i) {
    int32_t d = u_charDigitValue(static_cast<UChar32>(s[i]));
    if (d < 0 || u_charType(static_cast<UChar32>(s[i])) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    if (value > (limit - static_cast<unsigned long long>(d)) / 10) return std::nullopt;
    value = value * 10 + static_cast<unsigned long long>(d);
  }
  if (negative) return value == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

std::optional<double> parse_decimal_number(std::string_view text) {
  // Map every decimal digit to ASCII first, then let strtod read the plain form.
  std::u32string s = to_u32(trim(text));
  std::string ascii;
  for (char32_t c : s) {
    if (c < 0x80) {
      ascii += static_cast<char>(c);
      continue;
    }
    if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    ascii += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
  }
  // Only sign, digits, one point and an exponent: no hex, no "inf" words.
  std::size_t i = 0;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
  bool digits = false;
  while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) { ++i; digits = true; }
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) { ++i; digits = true; }
  }
  if (!digits) return std::nullopt;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    bool exp_digits = false;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) { ++i; exp_digits = true; }
    if (!exp_digits) return std::nullopt;
  }
  if (i != ascii.size()) return std::nullopt;
  double v = std::strtod(ascii.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace dashboard::common
