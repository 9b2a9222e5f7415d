// 덧말 (ruby text) in HWP documents made for each rule: the text goes where
// its control stood, also when its header comes after the text of controls
// before it; a 글자 겹침 takes its own header and leaves nothing; headers
// that are cut short, stray or missing cost the text nothing else; and a
// header read across the inflate window, or longer than its strings.
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "support/document_fixtures.hpp"

namespace dashboard::extract {
namespace {

using testing::hwp_control;
using testing::hwp_control_header;
using testing::hwp_paragraph;
using testing::hwp_record;
using testing::hwp_ruby_header;
using testing::utf16le;

constexpr std::uint16_t LIST_HEADER = 72;

const std::u16string RUBY = hwp_control(23);

std::string read(const std::string& records, std::uint32_t flags = 0) {
  Result r = extract_bytes(testing::build_hwp_file({{{"Section0", records}}, flags}), "doc.hwp");
  EXPECT_EQ(r.status, Status::ok) << r.reason;
  return r.text;
}

// A 글자 겹침 of "○" and "1": the letters, then its frame, size, spread and
// no letter shapes.
std::string overlap_header(std::uint16_t level) {
  return hwp_control_header(level, "tcps", utf16le(u"\x0002○1") + std::string(4, '\0'));
}

TEST(HwpRuby, TheTextGoesWhereItsControlStood) {
  const std::string long_note(40'000, 'a');
  const struct {
    const char* what;
    std::string records;
    std::uint32_t flags;
    std::string text;
  } cases[] = {
      {"in its paragraph",
       hwp_paragraph(0, u"훈련은 " + RUBY + u"으로 한다.") +
           hwp_ruby_header(1, u"팀단위 훈련", u"전술훈련 30% + 현지훈련 20%"),
       0, "훈련은 팀단위 훈련(전술훈련 30% + 현지훈련 20%)으로 한다."},
      {"without a note", hwp_paragraph(0, u"가" + RUBY + u"나") + hwp_ruby_header(1, u"본말\xD842\xDFB7", u""), 0,
       "가본말\xF0\xA0\xAE\xB7나"},
      // The second header of the paragraph comes after the footnote's text,
      // which holds a 덧말 of its own.
      {"after a footnote's text",
       hwp_paragraph(0, u"가" + RUBY + u"나" + hwp_control(17) + u"다" + RUBY + u"라") +
           hwp_ruby_header(1, u"하나", u"일") + hwp_control_header(1, "fn  ") + hwp_record(LIST_HEADER, 2, "") +
           hwp_paragraph(2, u"각주" + RUBY) + hwp_ruby_header(3, u"둘", u"이") + hwp_ruby_header(1, u"셋", u"삼") +
           hwp_paragraph(0, u"끝"),
       0, "가하나(일)나다셋(삼)라\n각주둘(이)\n끝"},
      {"a 글자 겹침 before it", hwp_paragraph(0, u"가" + RUBY + u"나" + RUBY + u"다") + overlap_header(1) +
                                     hwp_ruby_header(1, u"본말", u"덧말"),
       0, "가나본말(덧말)다"},
      {"a note longer than the inflate window, in a compressed section",
       hwp_paragraph(0, u"가" + RUBY) + hwp_ruby_header(1, u"본말", std::u16string(long_note.begin(), long_note.end())),
       0x1, "가본말(" + long_note + ")"},
      // Its place, size and the rest, then a megabyte that no reader wants.
      {"a header longer than its strings",
       hwp_paragraph(0, u"가" + RUBY + u"나") +
           hwp_control_header(1, "tdut", hwp_ruby_header(1, u"본말", u"덧말").substr(8) + std::string(1 << 20, '\0')),
       0x1, "가본말(덧말)나"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.records, c.flags), c.text) << c.what;
}

TEST(HwpRuby, AHeaderThatDoesNotFitCostsOnlyItsText) {
  const struct {
    const char* what;
    std::string records;
    const char* text;
  } cases[] = {
      {"cut short", hwp_paragraph(0, u"가" + RUBY + u"나") + hwp_control_header(1, "tdut", utf16le(u"\x0005본말")),
       "가나"},
      {"no header", hwp_paragraph(0, u"가" + RUBY + u"나") + hwp_paragraph(0, u"다"), "가나\n다"},
      {"a header for no control", hwp_paragraph(0, u"가나") + hwp_ruby_header(1, u"본말", u"덧말"), "가나"},
      {"a header in no paragraph", hwp_ruby_header(0, u"본말", u"덧말") + hwp_paragraph(0, u"가" + RUBY + u"나"),
       "가나"},
      {"a header of another paragraph's depth",
       hwp_paragraph(0, u"가" + RUBY + u"나") + hwp_ruby_header(2, u"본말", u"덧말"), "가나"},
      {"two headers for one control",
       hwp_paragraph(0, u"가" + RUBY + u"나") + hwp_ruby_header(1, u"하나", u"일") + hwp_ruby_header(1, u"둘", u"이"),
       "가하나(일)나"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.records), c.text) << c.what;
}

// Marks that go and marks that widen, in turns, each text in its own place.
TEST(HwpRuby, EveryMarkGetsItsOwnTextAmongMany) {
  std::u16string units;
  std::string headers, text;
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    std::u16string n16(n.begin(), n.end());
    units += n16 + RUBY;
    text += n;
    if (i % 3 == 0) {
      headers += overlap_header(1);
    } else {
      headers += hwp_ruby_header(1, u"본" + n16, i % 3 == 1 ? u"" : u"덧");
      text += "본" + n + (i % 3 == 1 ? "" : "(덧)");
    }
  }
  EXPECT_EQ(read(hwp_paragraph(0, units) + headers + hwp_paragraph(0, u"끝")), text + "\n끝");
}

}  // namespace
}  // namespace dashboard::extract
