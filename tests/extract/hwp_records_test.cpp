// HWP records and the characters of paragraph text: the extended size, records
// that run past their stream, and each kind of control character.
#include "extract/hwp_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf8.hpp"
#include "extract/format.hpp"
#include "support/document_fixtures.hpp"

namespace dashboard::extract {
namespace {

using testing::hwp_control;
using testing::hwp_record;
using testing::utf16le;

TEST(HwpRecords, ReadsTagLevelAndBothSizeForms) {
  // 5000 is over 4095, the most a 12-bit size can hold, so this record needs the extended form.
  std::string big(5000, 'x');
  std::string stream = hwp_record(66, 0, "abc") + hwp_record(67, 1, big) + hwp_record(71, 1023, "");
  std::string_view rest = stream;
  HwpRecord r;
  ASSERT_TRUE(next_record(rest, r));
  EXPECT_EQ(r.tag, 66);
  EXPECT_EQ(r.data, "abc");
  ASSERT_TRUE(next_record(rest, r));
  EXPECT_EQ(r.tag, 67);
  EXPECT_EQ(r.level, 1);
  EXPECT_EQ(r.data.size(), 5000u);
  ASSERT_TRUE(next_record(rest, r));
  // 1023 sets all ten bits of the level, so a wrong mask or shift would spill into the tag or the
  // size beside it.
  EXPECT_EQ(r.level, 1023);
  EXPECT_TRUE(r.data.empty());
  // next_record moves rest past each record it reads; with nothing left it returns false, which is
  // a normal end and not a Failure.
  EXPECT_FALSE(next_record(rest, r));
}

TEST(HwpRecords, ARecordPastItsStreamIsCorrupt) {
  const std::string cases[] = {
      hwp_record(67, 0, "abcdef").substr(0, 8),                 // data cut
      hwp_record(67, 0, std::string(5000, 'x')).substr(0, 6),   // extended size cut
      std::string("\x43\x00\x00", 3),                            // header cut
      std::string("\x43\x00\xF0\xFF\xFF\xFF\xFF\xFF", 8),        // extended size of 4 GiB
  };
  for (const std::string& stream : cases) {
    std::string_view rest = stream;
    HwpRecord r;
    // The streams hold zero and unprintable bytes, so PrintToString escapes them for the message.
    EXPECT_THROW(next_record(rest, r), Failure) << ::testing::PrintToString(stream);
  }
}

TEST(HwpParagraphText, ControlsBecomeTheirCharactersOrNothing) {
  const struct {
    const char* what;
    std::u16string units;
    std::string text;
  } cases[] = {
      {"plain", u"가나다", "가나다"},
      {"tab is an inline control of eight units", u"가" + hwp_control(9) + u"나", "가\t나"},
      {"line break", u"가\n나", "가\n나"},
      {"fixed spaces", u"가\x1E나\x1F다", "가 나 다"},
      {"hyphen", u"가\x18나", "가-나"},
      {"paragraph end and reserved", u"가\x19나\r", "가나"},
      {"table control skipped whole", u"표" + hwp_control(11) + u"끝", "표끝"},
      {"field start and end keep the field text", hwp_control(3) + u"여기에 입력" + hwp_control(4), "여기에 입력"},
      {"header, footnote, section controls", hwp_control(2) + hwp_control(16) + u"본문" + hwp_control(17), "본문"},
      {"덧말 and 글자 겹침 leave their mark", u"가" + hwp_control(23) + u"나" + hwp_control(23), "가\x17" "나\x17"},
      {"surrogate pair", u"\xD840\xDC00", "\xF0\xA0\x80\x80"},
      {"lone surrogates", u"a\xD840z\xDC00", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {"lone high surrogate before a control", u"가\xD840" + hwp_control(11) + u"끝\xD840", "가\xEF\xBF\xBD끝\xEF\xBF\xBD"},
      {"control cut at the end", u"끝" + hwp_control(11).substr(0, 3), "끝"},
  };
  for (const auto& c : cases) {
    const std::string data = utf16le(c.units);
    std::string whole;
    ParagraphText paragraph;
    std::size_t chars = paragraph.append(whole, data);
    // A high surrogate at the end of a piece may have its other half in the next one, so only
    // finish can settle that none follows. In the case that ends in 끝 and 0xD840, the last U+FFFD
    // depends on it, and so does its count.
    chars += paragraph.finish(whole);
    EXPECT_EQ(whole, c.text) << c.what;
    // A mark is no character of the text: what it stands for counts when it
    // takes its place.
    const auto marks = static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), RUBY_MARK));
    EXPECT_EQ(paragraph.marks(), marks) << c.what;
    // For 가, mark, 나, mark the text has four code points and two marks, so chars must be 2.
    EXPECT_EQ(chars, common::count_code_points(c.text) - marks) << c.what;
    // Cut anywhere, even inside a unit, a pair or a control, the pieces give
    // the same text.
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
      // Both cuts run from 0 to the size and may be equal, so empty pieces are tried first, in the
      // middle and last. The surrogate pair's 4 bytes give 15 splits and a case of 52 bytes gives
      // 1431; the work grows with the square of the length, so cases should stay short.
      for (std::size_t second = cut; second <= data.size(); ++second) {
        std::string pieces;
        // A ParagraphText carries what is unfinished from one piece to the next, so each split
        // starts with a new one.
        ParagraphText fed;
        std::size_t counted = fed.append(pieces, std::string_view(data).substr(0, cut));
        counted += fed.append(pieces, std::string_view(data).substr(cut, second - cut));
        counted += fed.append(pieces, std::string_view(data).substr(second));
        counted += fed.finish(pieces);
        // ASSERT ends the test at the first bad split, where EXPECT could report the same fault
        // for hundreds of them.
        ASSERT_EQ(pieces, c.text) << c.what << ", cut at bytes " << cut << " and " << second;
        // A character whose bytes lie on both sides of a cut must be counted once, not in each
        // piece or in neither.
        ASSERT_EQ(counted, chars) << c.what << ", cut at bytes " << cut << " and " << second;
      }
    }
  }
}

}  // namespace
}  // namespace dashboard::extract
