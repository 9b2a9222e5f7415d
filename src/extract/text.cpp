// Plain text files: UTF-8 with or without a byte-order mark, UTF-16 with one,
// and Windows' Korean code page (UHC, a superset of EUC-KR that holds every
// syllable) when the bytes are not UTF-8. A file counts as text only when it
// decodes without a single error and holds no NUL and hardly any other control
// character; anything else is no text file, whatever its name.
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

#include "common/utf8.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

[[noreturn]] void not_text() { throw Failure(Status::unsupported, "", Kind::unknown, true); }

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decodes `bytes` with ICU's converter `name`; nothing survives an illegal or
// unmapped sequence, nor, in a legacy code page, a byte that only maps to the
// private-use area (0xFF, the user-defined rows of CP949): no text has those.
std::string decode_strictly(std::string_view bytes, const char* name, bool private_use_allowed) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + name);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  icu::UnicodeString decoded;
  // UTF-16 takes at most one unit per byte from these encodings.
  int32_t capacity = static_cast<int32_t>(bytes.size()) + 1;
  UChar* buffer = decoded.getBuffer(capacity);
  int32_t length = ucnv_toUChars(converter.get(), buffer, capacity, bytes.data(),
                                 static_cast<int32_t>(bytes.size()), &status);
  decoded.releaseBuffer(U_SUCCESS(status) ? length : 0);
  if (U_FAILURE(status)) not_text();
  if (!private_use_allowed) {
    for (int32_t i = 0; i < decoded.length(); ++i) {
      if (decoded[i] >= 0xE000 && decoded[i] <= 0xF8FF) not_text();
    }
  }
  std::string out;
  decoded.toUTF8String(out);
  return out;
}

// True iff the decoded text looks like text: no NUL, and control characters
// other than tab, line ends and form feed under one in a hundred characters.
bool looks_like_text(std::string_view text) {
  std::size_t controls = 0;
  for (unsigned char c : text) {
    if (c == 0) return false;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++controls;
  }
  return controls * 100 <= common::count_code_points(text);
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
  std::string text;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text = bytes.substr(3);
    if (!common::is_valid_utf8(text)) not_text();
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    text = decode_strictly(bytes.substr(2), "UTF-16LE", true);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    text = decode_strictly(bytes.substr(2), "UTF-16BE", true);
  } else if (common::is_valid_utf8(bytes)) {
    text = bytes;
  } else {
    text = decode_strictly(bytes, "windows-949", false);
  }
  if (!looks_like_text(text)) not_text();
  budget.add_output(common::count_code_points(text));
  return RawText{std::move(text), 1};
}

}  // namespace dashboard::extract
