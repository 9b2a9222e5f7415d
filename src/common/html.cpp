// HTML escaping of the five characters that can change the meaning of markup.
#include "common/html.hpp"

#include "common/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DASHBOARD_HTML_SSE2 1
#endif

namespace dashboard::common {

namespace {

#if DASHBOARD_HTML_SSE2

// Bit i set iff byte i of the sixteen at `p` is one of the five escaped characters.
unsigned special_bytes(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  __m128i m = _mm_or_si128(_mm_or_si128(eq('&'), eq('<')), _mm_or_si128(eq('>'), eq('"')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(m, eq('\''))));
}

#else

// True iff one of the eight bytes of `word` is `c`.
constexpr bool has_byte(std::uint64_t word, unsigned char c) {
  std::uint64_t x = word ^ (0x0101010101010101ULL * c);
  return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

#endif

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  // Pages carry megabytes of document text, nearly all of it plain: blocks
  // without a special character are skipped at once, and the runs between
  // special characters are copied whole.
  out.reserve(out.size() + text.size());
  std::size_t run = 0, i = 0;
  while (i < text.size()) {
#if DASHBOARD_HTML_SSE2
    if (text.size() - i >= 16) {
      unsigned special = special_bytes(text.data() + i);
      if (special == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(special));
    }
#else
    if (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (!has_byte(word, '&') && !has_byte(word, '<') && !has_byte(word, '>') && !has_byte(word, '"') &&
          !has_byte(word, '\'')) {
        i += 8;
        continue;
      }
    }
#endif
    const char* ref = html_reference(static_cast<unsigned char>(text[i]));
    if (ref == nullptr) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    out += ref;
    run = ++i;
  }
  out.append(text.data() + run, text.size() - run);
}

void append_escaped_utf8(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, make_valid_utf8(text));
  }
}

std::string escape_html(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

}  // namespace dashboard::common
