// Plain text files: UTF-8 with or without a byte-order mark, UTF-16 with one,
// and Windows' Korean code page (UHC, a superset of EUC-KR that holds every
// syllable) when the bytes are not UTF-8. A file counts as text only when it
// decodes without a single error and holds no NUL and hardly any other control
// character; anything else is no text file, whatever its name.
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>
#include <new>
#include <type_traits>

#include "common/utf8.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

[[noreturn]] void not_text() { throw Failure(Status::unsupported, "", Kind::unknown, true); }

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// True iff the text looks like text: no NUL, and control characters other
// than tab, line ends and form feed under one in a hundred characters. The
// same verdict over UTF-8 bytes or UTF-16 units, whose controls are alike.
template <class Unit>
bool looks_like_text(const Unit* text, std::size_t length, std::size_t code_points) {
  std::size_t controls = 0;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<std::make_unsigned_t<Unit>>(text[i]);
    if (c == 0) return false;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++controls;
  }
  return controls * 100 <= code_points;
}

// UTF-8 that is text, copied into `raw`.
void take_utf8(std::string_view text, RawText& raw, Budget& budget) {
  std::size_t code_points = common::count_code_points(text);
  if (!looks_like_text(text.data(), text.size(), code_points)) not_text();
  budget.add_output(code_points);
  raw.hold.set(text.size());
  raw.text.assign(text);
}

// Decodes `bytes` with ICU's converter `name`, which makes at most
// `max_units` UTF-16 units of them, into `raw`; nothing survives an illegal or
// unmapped sequence, nor, in a legacy code page, a byte that only maps to the
// private-use area (0xFF, the user-defined rows of CP949): no text has those.
void decode_strictly(std::string_view bytes, const char* name, std::size_t max_units, bool private_use_allowed,
                     RawText& raw, Budget& budget) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + name);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const int32_t capacity = static_cast<int32_t>(max_units) + 1;
  Hold decoded_hold(budget, std::uint64_t{sizeof(UChar)} * static_cast<std::uint64_t>(capacity));
  icu::UnicodeString decoded;
  UChar* buffer = decoded.getBuffer(capacity);
  if (buffer == nullptr) throw std::bad_alloc();
  int32_t length = ucnv_toUChars(converter.get(), buffer, capacity, bytes.data(),
                                 static_cast<int32_t>(bytes.size()), &status);
  decoded.releaseBuffer(U_SUCCESS(status) ? length : 0);
  if (U_FAILURE(status)) not_text();
  const UChar* units = decoded.getBuffer();
  if (!private_use_allowed) {
    for (int32_t i = 0; i < length; ++i) {
      if (units[i] >= 0xE000 && units[i] <= 0xF8FF) not_text();
    }
  }
  std::size_t code_points = static_cast<std::size_t>(decoded.countChar32());
  if (!looks_like_text(units, static_cast<std::size_t>(length), code_points)) not_text();
  budget.add_output(code_points);

  int32_t utf8_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(nullptr, 0, &utf8_length, units, length, 0xFFFD, nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw std::runtime_error("UTF-8 conversion failed");
  raw.hold.set(static_cast<std::uint64_t>(utf8_length));
  raw.text.resize(static_cast<std::size_t>(utf8_length));
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(raw.text.data(), utf8_length, &utf8_length, units, length, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("UTF-8 conversion failed");
}

bool has_txt_extension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 't';
}

}  // namespace

bool sniff_text(const Input& input) { return has_txt_extension(input.name); }

RawText read_text(const Input& input, Budget& budget) {
  std::string_view bytes = input.bytes;
  RawText raw(budget);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    if (!common::is_valid_utf8(bytes.substr(3))) not_text();
    take_utf8(bytes.substr(3), raw, budget);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    decode_strictly(bytes.substr(2), "UTF-16LE", bytes.size() / 2, true, raw, budget);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    decode_strictly(bytes.substr(2), "UTF-16BE", bytes.size() / 2, true, raw, budget);
  } else if (common::is_valid_utf8(bytes)) {
    take_utf8(bytes, raw, budget);
  } else {
    decode_strictly(bytes, "windows-949", bytes.size(), false, raw, budget);
  }
  return raw;
}

}  // namespace dashboard::extract
