// The record stream of an HWP 5.x DocInfo or section: a header of one
// little-endian double word (tag: 10 bits, level: 10 bits, size: 12 bits, a
// size of 0xFFF meaning the real size follows in the next double word), then
// the record's data. And the text of a PARA_TEXT record, whose UTF-16 holds
// control characters of one unit and inline and extended controls of eight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dashboard::extract {

inline constexpr std::uint16_t HWPTAG_BEGIN = 0x010;
inline constexpr std::uint16_t HWPTAG_DISTRIBUTE_DOC_DATA = HWPTAG_BEGIN + 12;
inline constexpr std::uint16_t HWPTAG_PARA_HEADER = HWPTAG_BEGIN + 50;
inline constexpr std::uint16_t HWPTAG_PARA_TEXT = HWPTAG_BEGIN + 51;

struct HwpRecord {
  std::uint16_t tag = 0;
  std::uint16_t level = 0;
  std::string_view data;
};

// Takes the next record off the front of `rest`. Returns false at the end of
// the stream; throws Failure (corrupt) when a header or the data it announces
// runs past the stream.
bool next_record(std::string_view& rest, HwpRecord& record);

// Appends the text of a PARA_TEXT record's data as UTF-8: tab, line break,
// hyphen and the two fixed spaces as the characters they stand for, every
// other control left out, a lone surrogate as U+FFFD. Returns the number of
// characters appended.
std::size_t append_paragraph_text(std::string& out, std::string_view data);

}  // namespace dashboard::extract
