// Plain text files: the encodings a Korean PC writes, what is no text, and
// the memory a decoding holds.
#include <gtest/gtest.h>

#include "extract/extract.hpp"

namespace dashboard::extract {
namespace {

TEST(TextReader, DecodesTheEncodingsAKoreanPcWrites) {
  const struct {
    const char* what;
    // The UTF-16 cases pass an explicit length because they may contain a zero byte, where a plain
    // literal would end. Read low byte first, F5 AC is U+ACF5, "공"; the big-endian case stores the
    // same letter as AC F5.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8", "공문 안내\n", "공문 안내"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF공문", "공문"},
      {"UTF-16LE with BOM", std::string("\xFF\xFE\xF5\xAC\x38\xBB\x0A\x00", 8), "공문"},
      {"UTF-16BE with BOM", std::string("\xFE\xFF\xAC\xF5\xBB\x38", 6), "공문"},
      // "똠방각하" in Windows' code page: 똠 is outside EUC-KR's 2,350 syllables.
      {"CP949", "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF", "똠방각하"},
      {"CP949 of plain EUC-KR text", "\xB0\xF8\xB9\xAE \xBE\xC8\xB3\xBB", "공문 안내"},
  };
  for (const auto& c : cases) {
    // The upper-case extension also checks that .TXT is taken as a text file's name.
    Result r = extract_bytes(c.bytes, "memo.TXT");
    EXPECT_EQ(r.kind, Kind::text) << c.what;
    EXPECT_EQ(r.status, Status::ok) << c.what << ": " << r.reason;
    EXPECT_EQ(r.text, c.text) << c.what;
  }
}

TEST(TextReader, WhatDoesNotDecodeCleanlyIsNoText) {
  const struct {
    const char* what;
    std::string bytes;
    // The last case is valid UTF-8 that fails only for its .csv name. The others are named .txt
    // and fail for their bytes: after a UTF-8 mark, for instance, a broken sequence is refused
    // rather than tried as CP949.
    const char* name;
  } cases[] = {
      {"NUL bytes", std::string("text\0more", 9), "a.txt"},
      {"UTF-16 without BOM", std::string("\xF5\xAC\x38\xBB", 4), "a.txt"},
      {"neither UTF-8 nor CP949", "\xFF\xFF\xFF", "a.txt"},
      {"bad UTF-8 after a BOM", "\xEF\xBB\xBF\xC3", "a.txt"},
      {"lone surrogate in UTF-16", std::string("\xFF\xFE\x00\xD8", 4), "a.txt"},
      {"many controls", "a\x01\x02\x03\x04\x05\x06 b", "a.txt"},
      {"text under another name", "공문 안내", "a.csv"},
  };
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, c.name);
    EXPECT_EQ(r.kind, Kind::unknown) << c.what;
    EXPECT_EQ(r.status, Status::unsupported) << c.what;
  }
  Result blank = extract_bytes(" \r\n", "blank.txt");
  // Spaces and a line end do decode, so this is a text file with nothing in it, not an unsupported
  // one.
  EXPECT_EQ(blank.status, Status::no_text);
}

// The file, its UTF-16 and its UTF-8 are held together for a moment: a code
// page's text of 2 MB takes 6 MB before its UTF-8 is made.
TEST(TextReader, ADecodingPastTheMemoryLimitStops) {
  std::string cp949;
  for (int i = 0; i < 1 << 20; ++i) cp949 += "\xB0\xA1";  // 가
  Options options;
  options.limits.max_held_bytes = 5u << 20;
  Result r = extract_bytes(cp949, "big.txt", options);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.reason, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (5MB 한도 초과)");
  options.limits.max_held_bytes = 12u << 20;
  EXPECT_EQ(extract_bytes(cp949, "big.txt", options).status, Status::ok);
}

}  // namespace
}  // namespace dashboard::extract
