// The record stream of an HWP 5.x DocInfo or section: a header of one
// little-endian double word (tag: 10 bits, level: 10 bits, size: 12 bits, a
// size of 0xFFF meaning the real size follows in the next double word), then
// the record's data. And the text of a PARA_TEXT record, whose UTF-16 holds
// control characters of one unit and inline and extended controls of eight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dashboard::extract {

inline constexpr std::uint16_t HWPTAG_BEGIN = 0x010;
inline constexpr std::uint16_t HWPTAG_DISTRIBUTE_DOC_DATA = HWPTAG_BEGIN + 12;
inline constexpr std::uint16_t HWPTAG_PARA_HEADER = HWPTAG_BEGIN + 50;
inline constexpr std::uint16_t HWPTAG_PARA_TEXT = HWPTAG_BEGIN + 51;
inline constexpr std::uint16_t HWPTAG_CTRL_HEADER = HWPTAG_BEGIN + 55;

// Where paragraph text held a control of code 23, a 덧말 (ruby text) or a 글자
// 겹침 (overlapping letters), whose own text is in the control's header: a byte
// that no text of a paragraph has, for the reader to put that text in its place.
inline constexpr char RUBY_MARK = '\x17';

struct HwpRecordHeader {
  std::uint16_t tag = 0;
  std::uint16_t level = 0;
  std::uint32_t size = 0;  // of the data that follows
};

// The header at the front of `bytes` and its length (4, or 8 with the
// extended size); 0 when `bytes` are too few for it.
std::size_t read_record_header(std::string_view bytes, HwpRecordHeader& header);

struct HwpRecord {
  std::uint16_t tag = 0;
  std::uint16_t level = 0;
  std::string_view data;
};

// Takes the next record off the front of `rest`. Returns false at the end of
// the stream; throws Failure (corrupt) when a header or the data it announces
// runs past the stream.
bool next_record(std::string_view& rest, HwpRecord& record);

// The text of one PARA_TEXT record's data as UTF-8, fed a piece at a time as
// the record arrives (a unit, a surrogate pair or a control may be split
// between pieces): tab, line break, hyphen and the two fixed spaces as the
// characters they stand for, a control of code 23 as RUBY_MARK, every other
// control left out, a lone surrogate as U+FFFD. Fed whole or in pieces, the
// same data gives the same text.
class ParagraphText {
 public:
  // The most bytes that append adds for a piece of `bytes` bytes.
  static constexpr std::size_t room(std::size_t bytes) { return 3 * (bytes / 2 + 2); }
  // Appends the text of the next piece; returns the characters appended,
  // marks not counted.
  std::size_t append(std::string& out, std::string_view piece);
  // The end of the record: a high surrogate left at it becomes U+FFFD, a lone
  // last byte is dropped. Returns the characters appended (at most one, of
  // three bytes).
  std::size_t finish(std::string& out);
  // The RUBY_MARKs appended so far, finish or not.
  std::size_t marks() const { return marks_; }

 private:
  int odd_byte_ = -1;     // the first byte of a unit whose second is in the next piece
  std::size_t skip_ = 0;  // units of a control still to pass over
  char16_t high_ = 0;     // a high surrogate whose low one may begin the next piece
  std::size_t marks_ = 0;
};

}  // namespace dashboard::extract
