// HWP records and paragraph text.
#include "extract/hwp_records.hpp"

#include <algorithm>

#include "common/utf8_codec.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

std::uint32_t u32(std::string_view b, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// What a control code below 32 stands for in PARA_TEXT.
enum class Control { skip, tab, line_break, hyphen, space, mark, eight_units };

Control control_of(char16_t code) {
  switch (code) {
    case 9: return Control::tab;  // an inline control whose meaning is the tab itself
    case 10: return Control::line_break;
    case 23: return Control::mark;  // 덧말 or 글자 겹침, an extended control
    case 24: return Control::hyphen;
    case 30: case 31: return Control::space;  // 묶음 빈칸, 고정폭 빈칸
    case 0: case 13: case 25: case 26: case 27: case 28: case 29: return Control::skip;
    default: return Control::eight_units;  // 1-8, 11, 12, 14-22: inline and extended controls
  }
}

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Inlined: it is the inner loop of every paragraph's text.
[[gnu::always_inline]] inline void put(char*& at, char32_t cp) {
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
}

char32_t pair(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

// A control's character, written when it stands for one, or its mark;
// returns how many units it takes (one, or eight with the control itself).
std::size_t put_control(char*& at, char16_t code, std::size_t& appended, std::size_t& marks) {
  Control control = control_of(code);
  if (control == Control::mark) {
    *at++ = RUBY_MARK;
    ++marks;
    return 8;
  }
  char plain = control == Control::tab ? '\t' : control == Control::line_break ? '\n'
               : control == Control::hyphen ? '-' : control == Control::space ? ' ' : '\0';
  if (plain != '\0') {
    *at++ = plain;
    ++appended;
  }
  return control == Control::eight_units || control == Control::tab ? 8 : 1;
}

}  // namespace

std::size_t read_record_header(std::string_view bytes, HwpRecordHeader& header) {
  if (bytes.size() < 4) return 0;
  std::uint32_t word = u32(bytes, 0);
  std::size_t length = 4;
  header.size = word >> 20;
  if (header.size == 0xFFF) {
    if (bytes.size() < 8) return 0;
    header.size = u32(bytes, 4);
    length = 8;
  }
  header.tag = static_cast<std::uint16_t>(word & 0x3FF);
  header.level = static_cast<std::uint16_t>((word >> 10) & 0x3FF);
  return length;
}

bool next_record(std::string_view& rest, HwpRecord& record) {
  if (rest.empty()) return false;
  HwpRecordHeader header;
  std::size_t offset = read_record_header(rest, header);
  if (offset == 0) fail_corrupt("레코드 머리글이 잘렸습니다");
  if (header.size > rest.size() - offset) fail_corrupt("레코드 크기가 스트림을 넘습니다");
  record.tag = header.tag;
  record.level = header.level;
  record.data = rest.substr(offset, header.size);
  rest.remove_prefix(offset + header.size);
  return true;
}

std::size_t ParagraphText::append(std::string& out, std::string_view piece) {
  // Written in place: the string is cut back to what was written at the end.
  const std::size_t start = out.size();
  out.resize(start + room(piece.size()));
  char* const begin = out.data() + start;
  char* at = begin;
  std::size_t appended = 0;

  // One unit in whatever state the pieces before left: in a control, after a
  // high surrogate, or fresh.
  auto feed = [&](char16_t c) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (high_ != 0) {
      char16_t high = high_;
      high_ = 0;
      if (is_low(c)) {
        put(at, pair(high, c));
        ++appended;
        return;
      }
      put(at, common::detail::REPLACEMENT);
      ++appended;
    }
    if (c < 32) {
      skip_ = put_control(at, c, appended, marks_) - 1;
    } else if (is_high(c)) {
      high_ = c;
    } else {
      put(at, is_low(c) ? common::detail::REPLACEMENT : c);
      ++appended;
    }
  };

  std::size_t from = 0;
  if (odd_byte_ >= 0 && !piece.empty()) {
    feed(static_cast<char16_t>(odd_byte_ | static_cast<unsigned char>(piece[0]) << 8));
    odd_byte_ = -1;
    from = 1;
  }
  const std::string_view data = piece.substr(from);
  const std::size_t units = data.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                 static_cast<unsigned char>(data[2 * i + 1]) << 8);
  };
  std::size_t i = 0;
  while (i < units && (skip_ > 0 || high_ != 0)) {
    if (skip_ > 0) {
      std::size_t passed = std::min(skip_, units - i);
      skip_ -= passed;
      i += passed;
    } else {
      feed(unit(i++));
    }
  }
  // The units of this piece, with the state fresh.
  while (i < units) {
    char16_t c = unit(i);
    if (c < 32) {
      i += put_control(at, c, appended, marks_);
      continue;
    }
    ++i;
    if (is_high(c)) {
      if (i == units) {
        high_ = c;  // its partner, if any, begins the next piece
        break;
      }
      if (is_low(unit(i))) {
        put(at, pair(c, unit(i)));
        ++i;
      } else {
        put(at, common::detail::REPLACEMENT);
      }
    } else {
      put(at, is_low(c) ? common::detail::REPLACEMENT : c);
    }
    ++appended;
  }
  if (i > units) skip_ = i - units;
  if (data.size() % 2 != 0) odd_byte_ = static_cast<unsigned char>(data.back());
  out.resize(start + static_cast<std::size_t>(at - begin));
  return appended;
}

std::size_t ParagraphText::finish(std::string& out) {
  bool lone = high_ != 0;
  std::size_t marks = marks_;
  *this = ParagraphText();
  marks_ = marks;
  if (!lone) return 0;
  common::detail::append_utf8(out, common::detail::REPLACEMENT);
  return 1;
}

}  // namespace dashboard::extract
