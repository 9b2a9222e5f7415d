// The small iconv that the Windows poppler links (packaging/windows/iconv/):
// Korean and characters beyond the BMP both ways, and the POSIX contract that
// poppler's C++ interface relies on: whole characters only, the pointers and
// counts moved past exactly what was converted, E2BIG with room to go on,
// EILSEQ at an invalid sequence and EINVAL at one the input cuts short.
#include <iconv.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

struct Converted {
  std::size_t result;
  int error;
  std::string out;
  std::size_t in_left;
};

// One iconv call over all of `in` with `room` bytes of output.
Converted convert(const char* to, const char* from, const std::string& in, std::size_t room) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  std::string buffer(room, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_ptr = buffer.data();
  std::size_t out_left = room;
  errno = 0;
  std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  int error = errno;
  iconv_close(cd);
  EXPECT_EQ(in_ptr, in.data() + (in.size() - in_left));
  EXPECT_EQ(out_ptr, buffer.data() + (room - out_left));
  buffer.resize(room - out_left);
  return {result, error, buffer, in_left};
}

// 가, €, U+20000 (a CJK ideograph beyond the BMP) and ASCII.
const std::string UTF8 = "\xEA\xB0\x80\xE2\x82\xAC\xF0\xA0\x80\x80" "A";
const std::string UTF16LE = std::string("\x00\xAC\xAC\x20\x40\xD8\x00\xDC\x41\x00", 10);
const std::string UTF16BE = std::string("\xAC\x00\x20\xAC\xD8\x40\xDC\x00\x00\x41", 10);

TEST(Iconv, ConvertsBetweenUtf8AndBothUtf16s) {
  static const struct {
    const char* from;
    const std::string* in;
    const char* to;
    const std::string* out;
  } cases[] = {
      {"UTF-8", &UTF8, "UTF-16LE", &UTF16LE},  {"UTF-8", &UTF8, "UTF-16BE", &UTF16BE},
      {"UTF-16LE", &UTF16LE, "UTF-8", &UTF8},  {"UTF-16BE", &UTF16BE, "UTF-8", &UTF8},
      {"UTF-16LE", &UTF16LE, "UTF-16BE", &UTF16BE}, {"utf8", &UTF8, "utf-16le", &UTF16LE},
  };
  for (const auto& c : cases) {
    Converted got = convert(c.to, c.from, *c.in, 64);
    EXPECT_EQ(got.result, 0u) << c.from << " to " << c.to;
    EXPECT_EQ(got.out, *c.out) << c.from << " to " << c.to;
    EXPECT_EQ(got.in_left, 0u);
  }
}

TEST(Iconv, OpensNoOtherEncoding) {
  for (const char* name : {"UTF-16", "EUC-KR", "CP949", "UTF-32", "", "UTF-8 "}) {
    errno = 0;
    EXPECT_EQ(iconv_open(name, "UTF-8"), reinterpret_cast<iconv_t>(-1)) << name;
    EXPECT_EQ(errno, EINVAL) << name;
    EXPECT_EQ(iconv_open("UTF-8", name), reinterpret_cast<iconv_t>(-1)) << name;
  }
}

TEST(Iconv, StopsBeforeACharacterThatDoesNotFitAndGoesOnWithMoreRoom) {
  // Room for 가 and half of €: only 가 is written, and the rest follows in a
  // second call, as poppler does after growing its buffer.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::string out(3, '\0');
  char* in = const_cast<char*>(UTF8.data());
  std::size_t in_left = UTF8.size();
  char* to = out.data();
  std::size_t room = out.size();
  errno = 0;
  EXPECT_EQ(iconv(cd, &in, &in_left, &to, &room), static_cast<std::size_t>(-1));
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(in_left, UTF8.size() - 3);
  EXPECT_EQ(room, 1u);
  out.resize(2);
  std::string rest(16, '\0');
  to = rest.data();
  room = rest.size();
  EXPECT_EQ(iconv(cd, &in, &in_left, &to, &room), 0u);
  EXPECT_EQ(out + rest.substr(0, rest.size() - room), UTF16LE);
  iconv_close(cd);
}

TEST(Iconv, StopsAtAnInvalidOrCutShortSequence) {
  // Each input is "a" and then the sequence: the call converts the "a" and
  // stops at the sequence with the error of glibc's iconv.
  static const struct {
    const char* from;
    std::string sequence;
    int error;
  } cases[] = {
      {"UTF-8", "\x80", EILSEQ},                  // a continuation byte alone
      {"UTF-8", "\xC0\x80", EILSEQ},              // an overlong NUL
      {"UTF-8", "\xE0\x80\x80", EILSEQ},          // an overlong three-byte form
      {"UTF-8", "\xED\xA0\x80", EILSEQ},          // a surrogate
      {"UTF-8", "\xF4\x90\x80\x80", EILSEQ},      // above U+10FFFF
      {"UTF-8", "\xE2\x82" "A", EILSEQ},          // a sequence broken by ASCII
      {"UTF-8", "\xE2\x82", EINVAL},              // € cut short
      {"UTF-8", "\xF0\xA0\x80", EINVAL},          // U+20000 cut short
      {"UTF-8", "\xED\xA0", EINVAL},              // cut short before it could be seen as a surrogate
      {"UTF-16LE", std::string("\x00\xDC", 2), EILSEQ},          // a low surrogate alone
      {"UTF-16LE", std::string("\x40\xD8\x41\x00", 4), EILSEQ},  // a high surrogate before a letter
      {"UTF-16LE", std::string("\x40\xD8", 2), EINVAL},          // a high surrogate at the end
      {"UTF-16LE", std::string("\xAC", 1), EINVAL},              // half a unit
  };
  for (const auto& c : cases) {
    const std::string a = std::string(c.from) == "UTF-8" ? "a" : std::string("a\0", 2);
    Converted got = convert("UTF-8", c.from, a + c.sequence, 64);
    EXPECT_EQ(got.result, static_cast<std::size_t>(-1)) << c.from;
    EXPECT_EQ(got.error, c.error) << ::testing::PrintToString(c.sequence);
    EXPECT_EQ(got.out, "a") << ::testing::PrintToString(c.sequence);
    EXPECT_EQ(got.in_left, c.sequence.size()) << ::testing::PrintToString(c.sequence);
  }
}

TEST(Iconv, ResetsWithoutInputAndRefusesAForeignDescriptor) {
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  char buffer[4];
  char* out = buffer;
  std::size_t room = sizeof buffer;
  EXPECT_EQ(iconv(cd, nullptr, nullptr, &out, &room), 0u);
  EXPECT_EQ(room, sizeof buffer);
  EXPECT_EQ(iconv_close(cd), 0);
  int unrelated = 0;
  errno = 0;
  EXPECT_EQ(iconv_close(reinterpret_cast<iconv_t>(&unrelated)), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
