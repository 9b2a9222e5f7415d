// HWP records and paragraph text.
#include "extract/hwp_records.hpp"

#include "common/utf8_codec.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

std::uint32_t u32(std::string_view b, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// What a control code below 32 stands for in PARA_TEXT.
enum class Control { skip, tab, line_break, hyphen, space, eight_units };

Control control_of(char16_t code) {
  switch (code) {
    case 9: return Control::tab;  // an inline control whose meaning is the tab itself
    case 10: return Control::line_break;
    case 24: return Control::hyphen;
    case 30: case 31: return Control::space;  // 묶음 빈칸, 고정폭 빈칸
    case 0: case 13: case 25: case 26: case 27: case 28: case 29: return Control::skip;
    default: return Control::eight_units;  // 1-8, 11, 12, 14-23: inline and extended controls
  }
}

}  // namespace

bool next_record(std::string_view& rest, HwpRecord& record) {
  if (rest.empty()) return false;
  if (rest.size() < 4) fail_corrupt("레코드 머리글이 잘렸습니다");
  std::uint32_t header = u32(rest, 0);
  std::size_t offset = 4;
  std::uint32_t size = header >> 20;
  if (size == 0xFFF) {
    if (rest.size() < 8) fail_corrupt("레코드 머리글이 잘렸습니다");
    size = u32(rest, 4);
    offset = 8;
  }
  if (size > rest.size() - offset) fail_corrupt("레코드 크기가 스트림을 넘습니다");
  record.tag = static_cast<std::uint16_t>(header & 0x3FF);
  record.level = static_cast<std::uint16_t>((header >> 10) & 0x3FF);
  record.data = rest.substr(offset, size);
  rest.remove_prefix(offset + size);
  return true;
}

std::size_t append_paragraph_text(std::string& out, std::string_view data) {
  const std::size_t units = data.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                 static_cast<unsigned char>(data[2 * i + 1]) << 8);
  };
  // Written in place: a UTF-16 unit is at most three bytes of UTF-8, a pair of
  // them four; the string is cut back to what was written at the end.
  const std::size_t start = out.size();
  out.resize(start + units * 3);
  char* const begin = out.data() + start;
  char* at = begin;
  auto put = [&](char32_t cp) {
    if (cp < 0x80) {
      *at++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *at++ = static_cast<char>(0xC0 | (cp >> 6));
      *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (cp >> 12));
      *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (cp >> 18));
      *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  std::size_t appended = 0;
  for (std::size_t i = 0; i < units;) {
    char16_t c = unit(i);
    if (c < 32) {
      Control control = control_of(c);
      i += control == Control::eight_units || control == Control::tab ? 8 : 1;
      char plain = control == Control::tab ? '\t' : control == Control::line_break ? '\n'
                   : control == Control::hyphen ? '-' : control == Control::space ? ' ' : '\0';
      if (plain != '\0') {
        *at++ = plain;
        ++appended;
      }
      continue;
    }
    char32_t cp = c;
    ++i;
    if (c >= 0xD800 && c <= 0xDBFF && i < units && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (unit(i) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cp = common::detail::REPLACEMENT;
    }
    put(cp);
    ++appended;
  }
  out.resize(start + static_cast<std::size_t>(at - begin));
  return appended;
}

}  // namespace dashboard::extract
