// Text normalisation: one walk over the code points (private use, controls,
// line ends), ICU's NFC, then one walk over the lines; the walks write in
// place, so only a text that is not valid UTF-8 or not in NFC is copied.
#include "extract/normalize.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <cstring>
#include <stdexcept>

#include "common/utf8.hpp"
#include "common/utf8_codec.hpp"

namespace dashboard::extract {
namespace {

using common::detail::append_utf8;
using common::detail::decode_one;

// Private-use code points of Hancom's fonts whose letter is known: the logo
// font's "한" (in Hancom's own format document).
struct PrivateUseLetter {
  char32_t from;
  char32_t to;
};
constexpr PrivateUseLetter PRIVATE_USE_LETTERS[] = {
    {0xF53A, 0xD55C},
};

bool is_private_use(char32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
}

constexpr std::size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Cleaning in place needs every mapping to be no longer than what it replaces.
static_assert([] {
  for (const PrivateUseLetter& letter : PRIVATE_USE_LETTERS) {
    if (utf8_length(letter.to) > utf8_length(letter.from)) return false;
  }
  return true;
}());

// Replaces every byte that begins no valid sequence with U+FFFD: of the
// cleaning, the one step that makes a text longer.
void make_valid(std::string& text, Hold& hold) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    std::size_t len = decode_one(text, i, cp);
    size += len == 0 ? 3 : len;
    i += len == 0 ? 1 : len;
  }
  Hold valid_hold(hold.budget(), size);
  std::string valid;
  valid.reserve(size);
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    std::size_t len = decode_one(text, i, cp);
    if (len == 0) {
      append_utf8(valid, common::detail::REPLACEMENT);
      i += 1;
    } else {
      valid.append(text, i, len);
      i += len;
    }
  }
  replace_held(text, hold, std::move(valid), valid_hold);
}

// Maps, drops and turns every line end into a line feed, writing behind where
// it reads, which only valid UTF-8 allows. Returns false, having cleaned the
// text up to its first invalid byte and left the rest as it was, when there
// is one. Clean text cleans to itself, so the whole may be cleaned again
// once it is made valid.
bool clean_code_points(std::string& text) {
  char* const data = text.data();
  const std::string_view raw(data, text.size());
  std::size_t w = 0;
  auto keep = [&](std::size_t from, std::size_t length) {
    if (w != from) std::memmove(data + w, data + from, length);
    w += length;
  };
  for (std::size_t i = 0; i < raw.size();) {
    // Printable ASCII, most of a line's bytes besides Hangul, goes over as a run.
    std::size_t run = i;
    while (run < raw.size() && raw[run] >= 0x20 && raw[run] < 0x7F) ++run;
    if (run > i) {
      keep(i, run - i);
      i = run;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = decode_one(raw, i, cp);
    if (len == 0) {
      keep(i, raw.size() - i);
      text.resize(w);
      return false;
    }
    i += len;
    if (cp < 0x20 || cp == 0x7F) {
      if (cp == '\t') {
        data[w++] = '\t';
      } else if (cp == '\n' || cp == '\f' || cp == '\v') {
        data[w++] = '\n';
      } else if (cp == '\r') {
        data[w++] = '\n';
        if (i < raw.size() && raw[i] == '\n') ++i;
      }
      continue;
    }
    if (cp == 0x2028 || cp == 0x2029 || cp == 0x85) {
      data[w++] = '\n';
      continue;
    }
    if (cp == 0xFEFF || (cp >= 0x80 && cp < 0xA0)) continue;
    if (is_private_use(cp)) {
      for (const PrivateUseLetter& letter : PRIVATE_USE_LETTERS) {
        if (letter.from != cp) continue;
        std::string mapped;
        append_utf8(mapped, letter.to);
        std::memcpy(data + w, mapped.data(), mapped.size());
        w += mapped.size();
      }
      continue;
    }
    keep(i - len, len);
  }
  text.resize(w);
  return true;
}

// Counts what NFC would write without writing it.
class CountingSink : public icu::ByteSink {
 public:
  void Append(const char* bytes, int32_t n) override {
    bytes_ += static_cast<std::size_t>(n);
    for (int32_t k = 0; k < n; ++k) code_points_ += (static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80;
  }
  std::size_t bytes() const { return bytes_; }
  std::size_t code_points() const { return code_points_; }

 private:
  std::size_t bytes_ = 0;
  std::size_t code_points_ = 0;
};

// REQUIRES: `text` is valid UTF-8. A first pass only counts, so that the new
// text is held, and what it adds counted, before it is made.
void to_nfc(std::string& text, Hold& hold) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no NFC data");
  if (nfc->isNormalizedUTF8(text, status) && U_SUCCESS(status)) return;
  status = U_ZERO_ERROR;
  CountingSink counted;
  nfc->normalizeUTF8(0, text, counted, nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error("NFC normalisation failed");
  std::size_t before = common::count_code_points(text);
  if (counted.code_points() > before) hold.budget().add_output(counted.code_points() - before);
  Hold out_hold(hold.budget(), counted.bytes() + 1);
  std::string out;
  out.reserve(counted.bytes());
  icu::StringByteSink<std::string> sink(&out);
  nfc->normalizeUTF8(0, text, sink, nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error("NFC normalisation failed");
  replace_held(text, hold, std::move(out), out_hold);
}

// Length of `line` without the blanks at its end: spaces, tabs, no-break and
// ideographic spaces.
std::size_t trimmed_length(std::string_view line) {
  std::size_t n = line.size();
  for (;;) {
    if (n >= 1 && (line[n - 1] == ' ' || line[n - 1] == '\t')) {
      n -= 1;
    } else if (n >= 2 && line.substr(n - 2, 2) == "\xC2\xA0") {
      n -= 2;
    } else if (n >= 3 && line.substr(n - 3, 3) == "\xE3\x80\x80") {
      n -= 3;
    } else {
      return n;
    }
  }
}

// In place: what is written never passes what has been read, since a line
// only loses its blanks and a run of line ends becomes one or two.
void tidy_lines(std::string& text) {
  char* const data = text.data();
  const std::string_view all(data, text.size());
  std::size_t w = 0;
  bool blank_pending = false;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::size_t length = trimmed_length(all.substr(start, end - start));
    if (length == 0) {
      blank_pending = w != 0;
    } else {
      if (w != 0) {
        data[w++] = '\n';
        if (blank_pending) data[w++] = '\n';
      }
      blank_pending = false;
      if (w != start) std::memmove(data + w, data + start, length);
      w += length;
    }
    start = end + 1;
  }
  text.resize(w);
}

}  // namespace

std::string normalize_text(std::string_view raw) {
  Limits unlimited;
  unlimited.max_output_chars = SIZE_MAX;
  unlimited.max_held_bytes = UINT64_MAX;
  Budget budget(unlimited);
  std::string text(raw);
  Hold hold(budget, text.capacity());
  normalize_held(text, hold);
  return text;
}

void normalize_held(std::string& text, Hold& hold) {
  if (!clean_code_points(text)) {
    make_valid(text, hold);
    clean_code_points(text);
  }
  to_nfc(text, hold);
  tidy_lines(text);
}

std::size_t count_letters(std::string_view text, std::size_t enough) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < text.size() && letters < enough;) {
    char32_t cp;
    std::size_t len = decode_one(text, i, cp);
    if (len == 0) {
      i += 1;
      continue;
    }
    i += len;
    if (cp < 0x80) {
      letters += (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
    } else if (cp >= 0xAC00 && cp <= 0xD7A3) {
      ++letters;  // a Hangul syllable, most letters of a Korean document
    } else {
      letters += u_isalpha(static_cast<UChar32>(cp)) != 0;
    }
  }
  return letters;
}

}  // namespace dashboard::extract
