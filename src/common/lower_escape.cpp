// One pass over the text: runs that neither lower-casing nor escaping changes
// are copied whole, and only the characters that change are written one by one.
// The documents are nearly all Hangul, CJK and plain ASCII, so sixteen bytes
// are checked at a time (SSE2) for anything but caseless three-byte characters
// and ASCII that needs no change. Text whose lower-casing depends on context
// (the capital sigma) or that holds invalid bytes takes to_lower's own path,
// so the result always equals append_escaped(to_lower(text)).
#include "common/lower_escape.hpp"

#include <unicode/uchar.h>

#include <bit>
#include <cstdint>

#include "common/html.hpp"
#include "common/utf8.hpp"
#include "common/utf8_codec.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DASHBOARD_LOWER_ESCAPE_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define DASHBOARD_LOWER_ESCAPE_AVX2 1
#endif
#endif

namespace dashboard::common {
namespace {

bool is_hangul_syllable(char32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

#if DASHBOARD_LOWER_ESCAPE_SSE2

// The three-byte sequences that the block check lets through without looking
// at them one by one: lead bytes E3 to E9, EB and EC (U+3000 to U+9FFF and
// U+B000 to U+CFFF: CJK, kana, compatibility jamo, enclosed and squared CJK,
// Hangul), EA followed by B0 or more (U+AC00 to U+AFFF) and ED followed by 9F
// or less (U+D000 to U+D7FF). None of these characters has a lower-case form
// other than itself; that is checked once against the ICU in use, and the
// block check stays off where it does not hold.
bool block_check_ranges_are_caseless() {
  static const bool caseless = [] {
    const std::pair<char32_t, char32_t> ranges[] = {{0x3000, 0x9FFF}, {0xAC00, 0xCFFF}, {0xD000, 0xD7FF}};
    for (const auto& [first, last] : ranges) {
      for (char32_t cp = first; cp <= last; ++cp) {
        if (u_tolower(static_cast<UChar32>(cp)) != static_cast<UChar32>(cp)) return false;
      }
    }
    return true;
  }();
  return caseless;
}

struct BlockScan {
  std::size_t unchanged;  // leading bytes that stay as they are, ending at a character boundary
  bool stopped;           // true when the byte after them needs a closer look
};

// Where in a block the scan stops, from the masks of its bytes (bit i for byte
// i): `trouble` marks what does not pass, `leads` the caseless leads. Before
// the first trouble everything is consistent; when it lies inside a sequence
// that a lead just before it begins, the closer look starts at that lead.
std::size_t stop_at(std::uint64_t trouble, std::uint64_t leads) {
  auto k = static_cast<std::size_t>(std::countr_zero(trouble));
  if (k >= 1 && (leads >> (k - 1)) & 1) return k - 1;
  if (k >= 2 && (leads >> (k - 2)) & 1) return k - 2;
  return k;
}

// The bytes of a clean block that can be passed: a sequence that begins in its
// last two places ends in the next block, which starts at its lead.
std::size_t clean_prefix(std::uint64_t leads, unsigned width) {
  if ((leads >> (width - 1)) & 1) return width - 1;
  if ((leads >> (width - 2)) & 1) return width - 2;
  return width;
}

// Scans sixteen bytes at a time from `p`, a character boundary, while every
// block is clean: no ASCII that changes (capital letters, the five escaped
// characters, line feeds when they become blanks) and only caseless three-byte
// sequences (every such lead followed by two continuation bytes, every
// continuation byte after such a lead). Stops before a block that is not, or
// when fewer than 17 bytes are left (the second byte of a sequence that starts
// in a block's last place is read as well).
BlockScan scan_sse2(const char* p, std::size_t n, bool line_feeds_as_blanks) {
  const __m128i upper_lo = _mm_set1_epi8('A' - 1), upper_hi = _mm_set1_epi8('Z' + 1);
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\'');
  // Line feeds that stay compare like the ampersand, which is looked for anyway.
  const __m128i line_feed = _mm_set1_epi8(line_feeds_as_blanks ? '\n' : '&');
  const __m128i first_lead = _mm_set1_epi8(static_cast<char>(0xE3)), six = _mm_set1_epi8(6);
  const __m128i eb = _mm_set1_epi8(static_cast<char>(0xEB)), ec = _mm_set1_epi8(static_cast<char>(0xEC));
  const __m128i ea = _mm_set1_epi8(static_cast<char>(0xEA)), ed = _mm_set1_epi8(static_cast<char>(0xED));
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(0xB0)), x9f = _mm_set1_epi8(static_cast<char>(0x9F));
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0)), zero = _mm_setzero_si128();
  std::size_t i = 0;
  while (n - i >= 17) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    __m128i ascii = _mm_and_si128(_mm_cmpgt_epi8(v, upper_lo), _mm_cmpgt_epi8(upper_hi, v));
    ascii = _mm_or_si128(ascii, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
    ascii = _mm_or_si128(ascii, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
    ascii = _mm_or_si128(ascii, _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, line_feed)));
    // Continuation bytes 80 to BF are the signed bytes below -64; caseless
    // leads are E3..E9 (v - E3 at most 6 without sign), EB, EC, EA before
    // B0..FF and ED before 00..9F.
    const __m128i cont = _mm_cmpgt_epi8(c0, v);
    __m128i lead = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, first_lead), six), zero);
    lead = _mm_or_si128(lead, _mm_or_si128(_mm_cmpeq_epi8(v, eb), _mm_cmpeq_epi8(v, ec)));
    const __m128i from_b0 = _mm_cmpeq_epi8(_mm_max_epu8(next, b0), next);
    const __m128i to_9f = _mm_cmpeq_epi8(_mm_min_epu8(next, x9f), next);
    lead = _mm_or_si128(lead, _mm_and_si128(_mm_cmpeq_epi8(v, ea), from_b0));
    lead = _mm_or_si128(lead, _mm_and_si128(_mm_cmpeq_epi8(v, ed), to_9f));
    const auto high = static_cast<std::uint64_t>(_mm_movemask_epi8(v));
    const auto c = static_cast<std::uint64_t>(_mm_movemask_epi8(cont));
    const auto l = static_cast<std::uint64_t>(_mm_movemask_epi8(lead));
    const std::uint64_t trouble = static_cast<std::uint64_t>(_mm_movemask_epi8(ascii)) | (high & ~c & ~l) |
                                  ((c ^ ((l << 1) | (l << 2))) & 0xFFFF);
    if (trouble != 0) return {i + stop_at(trouble, l), true};
    i += clean_prefix(l, 16);
  }
  return {i, false};
}

#if DASHBOARD_LOWER_ESCAPE_AVX2

// scan_sse2's check thirty-two bytes at a time, for processors with AVX2, with
// the byte classes looked up by nibble instead of compared one by one: a bit
// per class in a table by high nibble, the same bits in one by low nibble, and
// a byte is in a class iff both lookups have its bit. Fewer than 33 bytes are
// left to the caller.
namespace nibble {
constexpr char LINE_FEED = 0x01;   // 0A
constexpr char MARKUP_2 = 0x02;    // 22 " 26 & 27 '
constexpr char MARKUP_3 = 0x04;    // 3C < 3E >
constexpr char CAPITAL_4 = 0x08;   // 41..4F
constexpr char CAPITAL_5 = 0x10;   // 50..5A
constexpr char LEAD = 0x20;        // E3..E9, EB, EC
constexpr char LEAD_EA = 0x40;     // EA, caseless before B0..BF
constexpr char LEAD_ED = static_cast<char>(0x80);  // ED, caseless before 80..9F
constexpr char CHANGES = LINE_FEED | MARKUP_2 | MARKUP_3 | CAPITAL_4 | CAPITAL_5;
}  // namespace nibble

__attribute__((target("avx2"))) BlockScan scan_avx2(const char* p, std::size_t n, bool line_feeds_as_blanks) {
  using namespace nibble;
  const char lf = line_feeds_as_blanks ? LINE_FEED : 0;
  const char cap = CAPITAL_4 | CAPITAL_5;
  const __m128i by_high = _mm_setr_epi8(LINE_FEED, 0, MARKUP_2, MARKUP_3, CAPITAL_4, CAPITAL_5, 0, 0, 0, 0, 0, 0, 0,
                                        0, LEAD | LEAD_EA | LEAD_ED, 0);
  const __m128i by_low = _mm_setr_epi8(
      CAPITAL_5, cap, MARKUP_2 | cap, cap | LEAD, cap | LEAD, cap | LEAD, MARKUP_2 | cap | LEAD, MARKUP_2 | cap | LEAD,
      cap | LEAD, cap | LEAD, static_cast<char>(lf | cap | LEAD_EA), CAPITAL_4 | LEAD, MARKUP_3 | CAPITAL_4 | LEAD,
      CAPITAL_4 | LEAD_ED, MARKUP_3 | CAPITAL_4, CAPITAL_4);
  // The byte after a lead: B0..FF lets EA pass, 00..9F lets ED pass (a byte
  // that is no continuation fails the sequence check anyway).
  const __m128i after_lead = _mm_setr_epi8(LEAD_ED, LEAD_ED, LEAD_ED, LEAD_ED, LEAD_ED, LEAD_ED, LEAD_ED, LEAD_ED,
                                           LEAD_ED, LEAD_ED, 0, LEAD_EA, LEAD_EA, LEAD_EA, LEAD_EA, LEAD_EA);
  const __m256i high_table = _mm256_broadcastsi128_si256(by_high);
  const __m256i low_table = _mm256_broadcastsi128_si256(by_low);
  const __m256i next_table = _mm256_broadcastsi128_si256(after_lead);
  const __m256i nibble_mask = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
  const __m256i changes = _mm256_set1_epi8(CHANGES), lead_always = _mm256_set1_epi8(LEAD);
  const __m256i c0 = _mm256_set1_epi8(static_cast<char>(0xC0));
  std::size_t i = 0;
  while (n - i >= 33) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i cls = _mm256_and_si256(
        _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble_mask)),
        _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble_mask)));
    const __m256i next_cls =
        _mm256_shuffle_epi8(next_table, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble_mask));
    // Masks with a bit set for each byte that is NOT in the class.
    const __m256i not_changing = _mm256_cmpeq_epi8(_mm256_and_si256(cls, changes), zero);
    const __m256i not_lead = _mm256_cmpeq_epi8(_mm256_and_si256(cls, _mm256_or_si256(lead_always, next_cls)), zero);
    const __m256i cont = _mm256_cmpgt_epi8(c0, v);
    const std::uint64_t all = 0xFFFFFFFFu;
    const auto high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
    const auto c = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(cont)));
    const std::uint64_t l = ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(not_lead))) & all;
    const std::uint64_t ascii = ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(not_changing))) & all;
    const std::uint64_t trouble = ascii | (high & ~c & ~l) | ((c ^ ((l << 1) | (l << 2))) & all);
    if (trouble != 0) return {i + stop_at(trouble, l), true};
    i += clean_prefix(l, 32);
  }
  return {i, false};
}

bool has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

#endif

#endif

}  // namespace

void append_lower_escaped(std::string& out, std::string_view text, LineFeeds line_feeds) {
  const std::size_t start = out.size();
  const bool as_blanks = line_feeds == LineFeeds::as_blanks;
  const char* s = text.data();
  const std::size_t n = text.size();
  out.reserve(start + n);
#if DASHBOARD_LOWER_ESCAPE_SSE2
  const bool block_check = block_check_ranges_are_caseless();
#if DASHBOARD_LOWER_ESCAPE_AVX2
  const bool wide = block_check && has_avx2();
#endif
#endif
  std::size_t run = 0, i = 0;  // bytes [run, i) are still to be copied unchanged
  auto flush = [&] { out.append(s + run, i - run); };
  while (i < n) {
#if DASHBOARD_LOWER_ESCAPE_SSE2
    if (block_check && n - i >= 17) {
#if DASHBOARD_LOWER_ESCAPE_AVX2
      BlockScan scan = wide ? scan_avx2(s + i, n - i, as_blanks) : BlockScan{0, false};
      if (!scan.stopped) {
        i += scan.unchanged;
        scan = scan_sse2(s + i, n - i, as_blanks);
      }
#else
      BlockScan scan = scan_sse2(s + i, n - i, as_blanks);
#endif
      // Stopped or not, the byte at i goes the careful way below (when the scan
      // ran out of room, so do the fewer than 17 bytes after it).
      i += scan.unchanged;
    }
#endif
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 'A' && b <= 'Z') {
        flush();
        out += static_cast<char>(b - 'A' + 'a');
      } else if (const char* ref = html_reference(b)) {
        flush();
        out += ref;
      } else if (b == '\n' && as_blanks) {
        flush();
        out += ' ';
      } else {
        ++i;
        continue;
      }
      run = ++i;
      continue;
    }
    char32_t cp;
    std::size_t len = detail::decode_one(text, i, cp);
    // Invalid bytes, and the two characters whose lower-casing is not one code
    // point for one (U+0130 becomes two; the capital sigma depends on its
    // neighbours): the whole text goes the way of to_lower.
    if (len == 0 || cp == 0x130 || cp == 0x3A3) {
      out.resize(start);
      std::string lowered = to_lower(text);
      if (as_blanks) {
        for (char& ch : lowered) {
          if (ch == '\n') ch = ' ';
        }
      }
      append_escaped(out, lowered);
      return;
    }
    if (!is_hangul_syllable(cp)) {
      auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
      if (lower != cp) {
        flush();
        detail::append_utf8(out, lower);
        run = i + len;
      }
    }
    i += len;
  }
  flush();
}

}  // namespace dashboard::common
