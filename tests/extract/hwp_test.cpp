// The HWP reader's rules, each on a document made for it: the FileHeader's
// verdicts, sections in numeric order, the text of controls after their
// paragraph, compressed sections and their failures, what a section holds
// counted as it arrives, and the distribution document read from its
// ViewText, never from the notice in its BodyText.
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "platform/paths.hpp"
#include "support/document_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::extract {
namespace {

using testing::build_hwp_file;
using testing::hwp_control;
using testing::hwp_paragraph;
using testing::hwp_record;
using testing::hwp_record_header;
using testing::utf16le;
using testing::HwpFileSpec;

// Tags for the records that the table test puts together by hand around the paragraphs from
// hwp_paragraph.
constexpr std::uint16_t CTRL_HEADER = 71;
constexpr std::uint16_t LIST_HEADER = 72;
constexpr std::uint16_t TABLE = 77;

// Builds a complete file and goes in by the public entry point, so recognition, container and
// header are exercised along with the sections.
Result read(const HwpFileSpec& spec) { return extract_bytes(build_hwp_file(spec), "doc.hwp"); }

TEST(HwpReader, SectionsAreReadInTheOrderOfTheirNumbers) {
  HwpFileSpec spec;
  // Neither the order given here nor the alphabetical one is right: as text, Section10 comes
  // before Section2. The gap from 2 to 10 is no error, and a name without a number is left out.
  spec.sections = {{"Section10", hwp_paragraph(0, u"열한째")},
                   {"Section2", hwp_paragraph(0, u"셋째")},
                   {"Section0", hwp_paragraph(0, u"첫째")},
                   {"Section1", hwp_paragraph(0, u"둘째")},
                   {"Sectionx", hwp_paragraph(0, u"이름이 틀린 스트림")}};
  Result r = read(spec);
  ASSERT_EQ(r.status, Status::ok) << r.reason;
  EXPECT_EQ(r.text, "첫째\n둘째\n셋째\n열한째");
}

TEST(HwpReader, AControlsTextFollowsItsParagraphCellByCell) {
  // 가 [table] 나 — a 2×2 table whose second cell holds a nested table and a
  // footnote — then the next paragraph.
  std::u16string with_table = u"가" + hwp_control(11) + u"나";
  // The attributes and the table record are all zeros, yet four cells are expected, so cells must
  // be found from their list headers and not from a row or column count. The levels carry the
  // nesting: cell paragraphs at 2, the controls inside them at 3, and the contents of those at 4.
  std::string cell_attributes(26, '\0');
  std::string records = hwp_paragraph(0, with_table) + hwp_record(CTRL_HEADER, 1, "tbl ") +
                        hwp_record(TABLE, 2, std::string(30, '\0')) +
                        hwp_record(LIST_HEADER, 2, cell_attributes) + hwp_paragraph(2, u"칸1") +
                        hwp_record(LIST_HEADER, 2, cell_attributes) +
                        hwp_paragraph(2, u"칸2" + hwp_control(11) + hwp_control(17)) +
                        hwp_record(CTRL_HEADER, 3, "tbl ") + hwp_record(LIST_HEADER, 4, cell_attributes) +
                        hwp_paragraph(4, u"안쪽 칸") + hwp_record(CTRL_HEADER, 3, "  nf") +
                        hwp_record(LIST_HEADER, 4, "") + hwp_paragraph(4, u"각주") +
                        hwp_record(LIST_HEADER, 2, cell_attributes) + hwp_paragraph(2, u"칸3") +
                        hwp_record(LIST_HEADER, 2, cell_attributes) + hwp_paragraph(2, u"") +
                        hwp_paragraph(0, u"다음 문단");
  Result r = read({{{"Section0", records}}});
  ASSERT_EQ(r.status, Status::ok) << r.reason;
  // The paragraph around the table comes out whole, 가나, before any cell. The nested table and the
  // footnote follow the cell that holds them, and the empty fourth cell leaves the blank line.
  EXPECT_EQ(r.text, "가나\n칸1\n칸2\n안쪽 칸\n각주\n칸3\n\n다음 문단");
}

TEST(HwpReader, CompressedSectionsAreInflatedAndTheirFaultsReported) {
  std::string records = hwp_paragraph(0, u"압축된 본문") + hwp_record(67, 1, std::string(6000, 'a'));
  HwpFileSpec compressed{{{"Section0", records}}, 0x1};
  Result r = read(compressed);
  ASSERT_EQ(r.status, Status::ok) << r.reason;
  // Sixteen bytes: five syllables of three bytes and one space. The second text record may add
  // more after them, so only the start is compared.
  EXPECT_EQ(r.text.substr(0, 16), "압축된 본문");

  // Stored uncompressed, read as compressed: no deflate stream at all.
  std::string raw = build_hwp_file({{{"Section0", records}}, 0x0});
  std::string flagged = raw;
  // The flags stand 36 bytes into the FileHeader stream, and their lowest bit means compressed.
  // Setting it in the finished file leaves the section as it was, which the builder would not do.
  flagged[raw.find("HWP Document File") + 36] = 1;
  Result wrong = extract_bytes(flagged, "doc.hwp");
  EXPECT_EQ(wrong.status, Status::failed);
  // The reason names the stream at fault, so a damaged section can be told from a damaged
  // container.
  EXPECT_EQ(wrong.reason.rfind("파일이 손상되었습니다 (BodyText/Section0: ", 0), 0u) << wrong.reason;

  // A deflate stream cut in the middle.
  std::string cut = testing::deflate_raw(records);
  cut.resize(cut.size() / 2);
  std::string header(256, '\0');
  header.replace(0, 17, "HWP Document File");
  testing::put_u32(header, 32, 0x05000300);
  testing::put_u32(header, 36, 1);
  Result truncated = extract_bytes(
      testing::build_compound_file({{"FileHeader", header}, {"BodyText/Section0", cut}}).bytes, "doc.hwp");
  EXPECT_EQ(truncated.status, Status::failed);
  EXPECT_NE(truncated.reason.find("압축 데이터가 중간에 끝납니다"), std::string::npos) << truncated.reason;
}

TEST(HwpReader, ADeflateStreamThatExpandsWithoutEndStopsAtTheLimit) {
  // 64 MiB of zeros in one record, deflated to some 64 KB.
  std::string records = hwp_record(67, 0, std::string(64u << 20, '\0'));
  Options options;
  // 8 MiB is an eighth of what the stream expands to, so the reader has to stop while inflating.
  // The 8MB in the expected reason is this limit.
  options.limits.max_expanded_bytes = 8u << 20;
  Result r = extract_bytes(build_hwp_file({{{"Section0", records}}, 0x1}), "bomb.hwp", options);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.reason, "압축을 풀면 너무 커지는 파일입니다 (8MB 초과)");
}

// Sections of hundreds of megabytes, deflated to kilobytes, against limits
// made for each: what a section holds is counted as it arrives, so a record
// that is no text costs nothing, a text stops at the character limit within
// the first megabytes, and a text that fits the characters but not the
// memory stops at the memory.
TEST(HwpReader, WhatASectionHoldsIsCountedAsItArrives) {
  constexpr std::uint32_t MB = 1 << 20;
  const std::string paragraph = hwp_record(66, 0, std::string(22, '\0'));
  const struct {
    const char* what;
    testing::RepeatedText section;
    std::size_t max_chars;
    std::uint64_t max_held;
    Status status;
    const char* reason;
  } cases[] = {
      {"a record of 256 MB that is no text",
       {hwp_record_header(0x50, 0, 256 * MB), std::string(1, '\0'), 256 * MB, paragraph + hwp_record(67, 1, utf16le(u"끝"))},
       20'000'000, 8 * MB, Status::ok, ""},
      {"a paragraph of 128 million characters",
       {paragraph + hwp_record_header(67, 1, 256 * MB), std::string("A\0", 2), 128 * MB, ""},
       1'000'000, 8 * MB, Status::failed, "문서의 글자가 너무 많습니다 (100만 자 초과)"},
      {"a paragraph whose text does not fit the memory",
       {paragraph + hwp_record_header(67, 1, 8 * MB), std::string("A\0", 2), 4 * MB, ""},
       20'000'000, 2 * MB, Status::failed, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (2MB 한도 초과)"},
  };
  for (const auto& c : cases) {
    std::string file = testing::build_compound_file({{"FileHeader", testing::hwp_file_header(0x1)},
                                                     {"BodyText/Section0", testing::deflate_repeated(c.section)}})
                           .bytes;
    Options options;
    options.limits.max_output_chars = c.max_chars;
    options.limits.max_held_bytes = c.max_held;
    Result r = extract_bytes(file, "bomb.hwp", options);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.what << ": " << r.reason;
    EXPECT_EQ(r.reason, c.reason) << c.what;
  }
}

TEST(HwpReader, TheFileHeaderDecidesWhatCanBeRead) {
  const struct {
    const char* what;
    // Every row sets bit 0, compressed; the other bits make the case. 0x3 adds the password bit,
    // 0x11 bit 4, 0x101 bit 8, and 0x8009 sets bits 3 and 15, which must not stop the reading.
    std::uint32_t flags;
    std::uint8_t major;
    Status status;
    const char* reason;
  } cases[] = {
      {"password", 0x3, 5, Status::encrypted, "암호가 걸린 문서입니다"},
      {"DRM", 0x11, 5, Status::encrypted, "DRM으로 보호된 문서입니다"},
      {"certificate encryption", 0x101, 5, Status::encrypted, "DRM으로 보호된 문서입니다"},
      {"version 4", 0x1, 4, Status::unsupported, "지원하지 않는 한글 문서 버전입니다 (4.0)"},
      {"script, KOGL and the rest read as usual", 0x8009, 5, Status::ok, ""},
  };
  for (const auto& c : cases) {
    HwpFileSpec spec{{{"Section0", hwp_paragraph(0, u"본문")}}, c.flags, c.major};
    Result r = read(spec);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    // The kind stays hwp even when the document is refused, so a caller can still say what sort of
    // file it was.
    EXPECT_EQ(r.kind, Kind::hwp) << c.what;
  }
}

TEST(HwpReader, ACompoundFileOfAnotherProgramIsNoHwp) {
  // The container is valid but has no FileHeader stream, so being a compound file is not enough to
  // count as HWP.
  std::string doc = testing::build_compound_file({{"WordDocument", std::string(600, 'w')}}).bytes;
  Result r = extract_bytes(doc, "report.doc");
  EXPECT_EQ(r.kind, Kind::unknown);
  EXPECT_EQ(r.status, Status::unsupported);
  EXPECT_EQ(r.reason, "지원하지 않는 형식의 파일입니다");
}

TEST(HwpReader, ADistributionDocumentIsReadFromItsViewTextNotItsNotice) {
  // Taken from the project's own copies and not from samples_dir(), so the test does not depend on
  // what a shared folder holds.
  std::string path = DASHBOARD_SOURCE_DIR "/tests/extract/samples/hwp_distribution_notice.hwp";
  Result r = extract_file(platform::path_from_utf8(path));
  ASSERT_EQ(r.status, Status::ok) << r.reason;
  // These words belong to the notice, so finding them would mean that BodyText was read. The next
  // check looks for a word of the real text, since an empty result would pass this one.
  EXPECT_EQ(r.text.find("배포용 문서"), std::string::npos);
  EXPECT_NE(r.text.find("복지"), std::string::npos) << r.text.substr(0, 400);
}

}  // namespace
}  // namespace dashboard::extract
