// Text normalisation: one walk over the code points (private use, controls,
// line ends), ICU's NFC, then one walk over the lines.
#include "extract/normalize.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <stdexcept>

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

// Maps, drops and turns every line end into a line feed.
std::string clean_code_points(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    // Printable ASCII, most of a line's bytes besides Hangul, goes over as a run.
    std::size_t run = i;
    while (run < raw.size() && raw[run] >= 0x20 && raw[run] < 0x7F) ++run;
    if (run > i) {
      out.append(raw, i, run - i);
      i = run;
      continue;
    }
    char32_t cp;
    std::size_t len = decode_one(raw, i, cp);
    bool valid = len != 0;
    if (!valid) {
      cp = common::detail::REPLACEMENT;
      len = 1;
    }
    i += len;
    if (cp < 0x20 || cp == 0x7F) {
      if (cp == '\t') {
        out += '\t';
      } else if (cp == '\n' || cp == '\f' || cp == '\v') {
        out += '\n';
      } else if (cp == '\r') {
        out += '\n';
        if (i < raw.size() && raw[i] == '\n') ++i;
      }
      continue;
    }
    if (cp == 0x2028 || cp == 0x2029 || cp == 0x85) {
      out += '\n';
      continue;
    }
    if (cp == 0xFEFF || (cp >= 0x80 && cp < 0xA0)) continue;
    if (is_private_use(cp)) {
      for (const PrivateUseLetter& letter : PRIVATE_USE_LETTERS) {
        if (letter.from == cp) append_utf8(out, letter.to);
      }
      continue;
    }
    // A valid sequence is already its own UTF-8.
    if (valid) {
      out.append(raw, i - len, len);
    } else {
      append_utf8(out, cp);
    }
  }
  return out;
}

std::string to_nfc(std::string text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU has no NFC data");
  if (nfc->isNormalizedUTF8(text, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  nfc->normalizeUTF8(0, text, sink, nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error("NFC normalisation failed");
  return out;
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

std::string tidy_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank_pending = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    line = line.substr(0, trimmed_length(line));
    if (line.empty()) {
      blank_pending = !out.empty();
    } else {
      if (!out.empty()) out += blank_pending ? "\n\n" : "\n";
      blank_pending = false;
      out += line;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string normalize_text(std::string_view raw) {
  return tidy_lines(to_nfc(clean_code_points(raw)));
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
