// The extraction module as its callers see it: every sample document gives the
// status its table says and a text that matches the reference text of an
// independent extractor, the HWP and HWPX of one document give the same text,
// files that are no document, or no whole one, end in a reason, and hostile
// files of each kind stay within the memory the reading may hold at once.
#include "extract/extract.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/utf8.hpp"
#include "platform/paths.hpp"
#include "support/document_fixtures.hpp"
#include "support/peak_memory.hpp"
#include "support/temp_dir.hpp"
#include "support/text_overlap.hpp"

namespace dashboard::extract {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

// The team's whole sample folder when it lies beside the project, else the
// copies the project carries.
fs::path samples_dir() {
  // DASHBOARD_SOURCE_DIR must be a string literal, as it is joined to the rest of the path at
  // compile time. Whichever folder is chosen has to hold expected/STATUS.tsv and the reference
  // texts as well as the documents.
  fs::path shared = platform::path_from_utf8(DASHBOARD_SOURCE_DIR "/../shared/samples/documents");
  if (fs::is_directory(shared)) return shared;
  return platform::path_from_utf8(DASHBOARD_SOURCE_DIR "/tests/extract/samples");
}

struct Sample {
  std::string file;
  std::string format;  // as the status table has it: hwp5, hwpx, pdf
  std::string status;  // ok, or ok-but-near-empty
};

// Reads the tab-separated status table. A table that cannot be opened gives an empty list rather
// than an error, so a caller has to check the size or its loop passes without testing anything.
std::vector<Sample> samples() {
  std::ifstream table(samples_dir() / "expected" / "STATUS.tsv");
  std::vector<Sample> out;
  std::string line;
  // The first line holds the column names and is dropped.
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    Sample s;
    std::getline(fields, s.file, '\t');
    std::getline(fields, s.format, '\t');
    std::getline(fields, s.status, '\t');
    // A blank line leaves the file name empty and is skipped; columns after the third are ignored.
    if (!s.file.empty()) out.push_back(s);
  }
  return out;
}

// A format the table spells differently becomes Kind::unknown and then fails the comparison of
// kinds, instead of being skipped.
Kind kind_of(const std::string& format) {
  return format == "hwp5" ? Kind::hwp : format == "hwpx" ? Kind::hwpx : format == "pdf" ? Kind::pdf : Kind::unknown;
}

TEST(ExtractSamples, EachGivesItsStatusAndTheReferenceText) {
  std::vector<Sample> all = samples();
  // Stops here when the table is missing or short, since the loop below would otherwise succeed on
  // nothing.
  ASSERT_GE(all.size(), 10u) << samples_dir();
  for (const Sample& s : all) {
    SCOPED_TRACE(s.file);
    Result r = extract_file(samples_dir() / s.file);
    EXPECT_EQ(kind_name(r.kind), kind_name(kind_of(s.format)));
    // A build without the PDF reader must still recognise the file as a PDF, which the line above
    // checks, and then say that it cannot read it. There is no text to compare in that case.
    if (kind_of(s.format) == Kind::pdf && !DASHBOARD_WITH_PDF) {
      EXPECT_EQ(status_name(r.status), status_name(Status::unsupported));
      continue;
    }
    // Near-empty: the PDF without a text layer has none; the one-field form
    // is a document with a few words.
    Status expected = s.status == "ok" || kind_of(s.format) != Kind::pdf ? Status::ok : Status::no_text;
    // ASSERT leaves the whole test, so the samples after a wrong status are not tried; the trace
    // names the file that stopped it.
    ASSERT_EQ(status_name(r.status), status_name(expected)) << r.reason;
    // The reason is empty exactly when the status is ok; a PDF without text has to give one.
    EXPECT_EQ(r.reason.empty(), expected == Status::ok);
    EXPECT_TRUE(common::is_valid_utf8(r.text));
    if (expected == Status::ok) {
      std::string reference = read_text(samples_dir() / "expected" / (s.file + ".txt"));
      // Another extractor places spaces and line breaks in its own way, so a likeness of at least
      // 0.98 is asked for, not equality.
      EXPECT_GE(testing::bigram_dice(r.text, reference), 0.98);
    }
  }
}

TEST(ExtractSamples, TheHwpAndHwpxOfOneDocumentGiveTheSameText) {
  Result hwp = extract_file(samples_dir() / "hwp_elementary_notice.hwp");
  Result hwpx = extract_file(samples_dir() / "hwpx_elementary_notice.hwpx");
  ASSERT_EQ(hwp.status, Status::ok);
  // Two texts that are both nearly empty would also be equal. A Korean syllable takes three bytes
  // in UTF-8, so 1000 bytes is more than 330 syllables.
  EXPECT_GT(hwp.text.size(), 1000u);
  EXPECT_EQ(hwp.text, hwpx.text);
}

// One document made in both formats: a 덧말 in a table's cell, and one after
// the table in the same paragraph.
TEST(Extract, TheHwpAndHwpxOfOneDocumentGiveTheSameRubyText) {
  const std::u16string ruby = testing::hwp_control(23);
  const std::string hwp = testing::build_hwp_file(
      {{{"Section0", testing::hwp_paragraph(0, u"가" + testing::hwp_control(11) + u"나" + ruby + u"다") +
                         testing::hwp_control_header(1, "tbl ") + testing::hwp_record(77, 2, std::string(30, '\0')) +
                         testing::hwp_record(72, 2, std::string(26, '\0')) + testing::hwp_paragraph(2, u"칸" + ruby) +
                         testing::hwp_ruby_header(3, u"본말", u"덧말") +
                         testing::hwp_ruby_header(1, u"팀단위 훈련", u"전술훈련 30% + 현지훈련 20%")}}});
  auto dutmal = [](std::string_view base, std::string_view note) {
    return "<hp:dutmal><hp:mainText>" + std::string(base) + "</hp:mainText><hp:subText>" + std::string(note) +
           "</hp:subText></hp:dutmal>";
  };
  const std::string cell = "<hp:p><hp:run><hp:t>칸</hp:t>" + dutmal("본말", "덧말") + "</hp:run></hp:p>";
  const std::string hwpx = testing::build_hwpx(
      {{"Contents/section0.xml",
        testing::hwpx_section("<hp:p><hp:run><hp:t>가</hp:t><hp:tbl><hp:tr><hp:tc><hp:subList>" + cell +
                              "</hp:subList></hp:tc></hp:tr></hp:tbl><hp:t>나</hp:t>" +
                              dutmal("팀단위 훈련", "전술훈련 30% + 현지훈련 20%") + "<hp:t>다</hp:t></hp:run></hp:p>")}},
      {});
  Result from_hwp = extract_bytes(hwp, "doc.hwp");
  Result from_hwpx = extract_bytes(hwpx, "doc.hwpx");
  ASSERT_EQ(from_hwp.status, Status::ok) << from_hwp.reason;
  EXPECT_EQ(from_hwp.text, "가나팀단위 훈련(전술훈련 30% + 현지훈련 20%)다\n칸본말(덧말)");
  EXPECT_EQ(from_hwpx.text, from_hwp.text);
}

TEST(ExtractSamples, KindComesFromTheContentNotTheName) {
  std::string hwp = read_text(samples_dir() / "hwp_shift_return.hwp");
  std::string hwpx = read_text(samples_dir() / "hwpx_table.hwpx");
  const struct {
    // A reference, to avoid copying a whole document per row; the strings above must outlive the
    // table.
    const std::string& bytes;
    const char* name;
    Kind kind;
  } cases[] = {
      {hwp, "renamed.hwpx", Kind::hwp},
      {hwp, "renamed.pdf", Kind::hwp},
      {hwpx, "renamed.hwp", Kind::hwpx},
      {hwpx, "no extension", Kind::hwpx},
      {hwp, "renamed.txt", Kind::hwp},
  };
  // Each name claims another format or none at all. The status is checked too, so the reader that
  // was chosen must also have managed to read the bytes.
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, c.name);
    EXPECT_EQ(kind_name(r.kind), kind_name(c.kind)) << c.name;
    EXPECT_EQ(r.status, Status::ok) << c.name << ": " << r.reason;
  }
}

TEST(Extract, FilesThatAreNoDocumentEndInAReason) {
  std::string hwp = read_text(samples_dir() / "hwp_shift_return.hwp");
  // The replacement puts six bytes where two were, so the signature is gone and everything after
  // it moves by four bytes.
  std::string mangled = hwp;
  // What a UTF-8 round trip makes of the compound file's first bytes.
  mangled.replace(0, 2, "\xEF\xBF\xBD\xEF\xBF\xBD");
  // When the content is not recognised, the name still decides the wording: a .hwp or .hwpx gets
  // the reason about unreadable content, a .png or .md the one about the format. The two cut files
  // keep their signature and so count as damaged, not unsupported. The 700 bytes of the shorter
  // one are the 512-byte header and 188 bytes of the first sector.
  const struct {
    std::string bytes;
    const char* name;
    Status status;
    const char* reason;
  } cases[] = {
      {"", "empty.hwp", Status::failed, "빈 파일입니다"},
      {"HWP Document File V3.00 \x1A\x01\x02\x03\x04\x05", "old.hwp", Status::unsupported, "한글 3.0 문서는 읽을 수 없습니다"},
      {mangled, "mangled.hwp", Status::unsupported, "한글이나 PDF 문서로 읽을 수 없는 내용입니다"},
      {"DRM wrapper \x01\x02\x03 bytes", "wrapped.hwpx", Status::unsupported, "한글이나 PDF 문서로 읽을 수 없는 내용입니다"},
      {"\x89PNG\r\n\x1A\n", "picture.png", Status::unsupported, "지원하지 않는 형식의 파일입니다"},
      {"plain words", "notes.md", Status::unsupported, "지원하지 않는 형식의 파일입니다"},
      {hwp.substr(0, hwp.size() / 2), "half.hwp", Status::failed, "파일이 손상되었습니다"},
      {hwp.substr(0, 700), "cut.hwp", Status::failed, "파일이 손상되었습니다"},
  };
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, c.name);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.name << ": " << r.reason;
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.name << ": " << r.reason;
    // No part of the text may come back with these results, even where half of the document was
    // there.
    EXPECT_TRUE(r.text.empty()) << c.name;
  }
}

TEST(Extract, AFileIsReadFromDiskUnderAKoreanName) {
  testing::TempDir dir;
  fs::path path = dir.path() / platform::path_from_utf8("공문 (1).txt");
  // Windows line ends go in; the expected text has plain newlines and none at the end.
  testing::write_text(path, "가정통신문\r\n안내\r\n");
  Result r = extract_file(path);
  EXPECT_EQ(r.kind, Kind::text);
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.text, "가정통신문\n안내");

  // A missing file comes back as an ordinary failed result with a reason; an exception here would
  // fail the test.
  Result missing = extract_file(dir.path() / "없는 파일.hwp");
  EXPECT_EQ(missing.status, Status::failed);
  EXPECT_EQ(missing.reason, "파일이 없습니다");
}

TEST(Extract, EachLimitEndsTheReadingWithItsReason) {
  std::string hwp = read_text(samples_dir() / "hwp_elementary_notice.hwp");
  std::string hwpx = read_text(samples_dir() / "hwpx_elementary_notice.hwpx");
  auto with = [](auto change) {
    Options options;
    change(options.limits);
    return options;
  };
  const struct {
    const char* what;
    const std::string& bytes;
    Options options;
    const char* reason;
  } cases[] = {
      {"input", hwp, with([](Limits& l) { l.max_input_bytes = 1000; }), "파일이 너무 큽니다"},
      {"hwp output", hwp, with([](Limits& l) { l.max_output_chars = 100; }), "문서의 글자가 너무 많습니다"},
      {"hwpx output", hwpx, with([](Limits& l) { l.max_output_chars = 100; }), "문서의 글자가 너무 많습니다"},
      {"hwp inflated", hwp, with([](Limits& l) { l.max_expanded_bytes = 1000; }), "압축을 풀면 너무 커지는 파일입니다"},
      {"hwpx unpacked", hwpx, with([](Limits& l) { l.max_expanded_bytes = 1000; }), "압축을 풀면 너무 커지는 파일입니다"},
      {"hwp time", hwp, with([](Limits& l) { l.max_time = std::chrono::milliseconds(0); }), "문서를 읽는 데 시간이"},
      {"hwp held", hwp, with([&](Limits& l) { l.max_held_bytes = hwp.size() + 1000; }), "문서를 읽는 데 메모리가"},
      {"hwpx held", hwpx, with([&](Limits& l) { l.max_held_bytes = hwpx.size() + 1000; }), "문서를 읽는 데 메모리가"},
  };
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, "doc", c.options);
    EXPECT_EQ(r.status, Status::failed) << c.what;
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.what << ": " << r.reason;
  }
}

TEST(Extract, ADocumentWithoutLettersHasNoText) {
  // A pasted scan: paragraphs with no text but a page number.
  std::string records = testing::hwp_paragraph(0, u"") + testing::hwp_paragraph(0, u"- 1 -");
  Result r = extract_bytes(testing::build_hwp_file({{{"Section0", records}}}), "scan.hwp");
  EXPECT_EQ(r.status, Status::no_text);
  EXPECT_EQ(r.reason, "문서에 글자가 없습니다 (그림만 있는 문서일 수 있습니다)");
  EXPECT_EQ(r.text, "- 1 -");
}

#ifdef _WIN32
TEST(ExtractMemory, HostileFilesStayWithinTheMemoryLimit) {
  GTEST_SKIP() << "POSIX only: a child's peak memory is read from wait4's resource usage";
}
#else
// A ZIP whose central directory names one entry over and over, some 60
// bytes a time: libzip makes some 250 bytes of each.
std::string package_of_many_names(std::size_t bytes) {
  std::string section = testing::hwpx_section("<hp:p><hp:run><hp:t>가</hp:t></hp:run></hp:p>");
  std::string zip = testing::build_repeated_zip(
      {{"mimetype", {"application/hwp+zip", "", 0, ""}}, {"Contents/section0.xml", {section, "", 0, ""}}});
  const std::size_t end_record = zip.rfind("PK\x05\x06");
  const std::size_t directory_at = zip.find("PK\x01\x02");
  std::string entry = zip.substr(zip.find("PK\x01\x02", directory_at + 4), end_record);
  entry.resize(entry.find("PK\x05\x06"));  // the section's entry, which points at its data
  std::string directory = zip.substr(directory_at, end_record - directory_at);
  std::size_t count = 2;
  while (directory.size() < bytes) {
    directory += entry;
    ++count;
  }
  std::string out = zip.substr(0, directory_at) + directory;
  // The zip64 end record and its locator, since the count passes 65,535.
  auto put = [&](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::uint64_t zip64_at = out.size();
  put(0x06064b50, 4), put(44, 8), put(45, 2), put(45, 2), put(0, 4), put(0, 4);
  put(count, 8), put(count, 8), put(directory.size(), 8), put(directory_at, 8);
  put(0x07064b50, 4), put(0, 4), put(zip64_at, 8), put(1, 4);
  put(0x06054b50, 4), put(0, 4), put(0xFFFF, 2), put(0xFFFF, 2), put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(0, 2);
  return out;
}

// Each of these took from 672 MB to 1.3 GB before the reading counted what
// it holds at once; papyrn-extract reads each in a process of its own, whose
// peak the system reports. The limit plus 64 MB leaves room for the program
// itself (some 10 MB) and what the allocator keeps.
TEST(ExtractMemory, HostileFilesStayWithinTheMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory (shadow, quarantine) is no figure of the reader's";
#endif
  if (!testing::can_measure_peaks()) GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
  constexpr std::uint32_t MB = 1 << 20;
  const std::uint64_t most = Limits{}.max_held_bytes + 64 * MB;
  const std::string paragraph = testing::hwp_record(66, 0, std::string(22, '\0'));
  auto hwp_of = [](const testing::RepeatedText& section) {
    return testing::build_compound_file(
               {{"FileHeader", testing::hwp_file_header(0x1)}, {"BodyText/Section0", testing::deflate_repeated(section)}})
        .bytes;
  };
  std::string nfc_expanding;  // U+1D160, which NFC makes three characters
  for (int i = 0; i < 19'900'000; ++i) nfc_expanding += "\xF0\x9D\x85\xA0";
  const std::string head = testing::hwpx_section("");
  const std::string open_section = head.substr(0, head.size() - std::string_view("</hs:sec>").size());
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a paragraph of 511 MB in a file of 515 KB", "text_bomb.hwp",
       hwp_of({paragraph + testing::hwp_record_header(67, 1, 511 * MB), std::string("A\0", 2), 511 * MB / 2, ""}),
       "문서의 글자가 너무 많습니다 (2000만 자 초과)"},
      {"a paragraph that NFC makes three times longer", "nfc.hwp",
       hwp_of({paragraph + testing::hwp_record_header(67, 1, 4 * 19'900'000), std::string("\x34\xD8\x60\xDD", 4),
               19'900'000, ""}),
       "문서의 글자가 너무 많습니다 (2000만 자 초과)"},
      {"a text file that NFC makes three times longer", "nfc.txt", nfc_expanding,
       "문서의 글자가 너무 많습니다 (2000만 자 초과)"},
      {"a section of 16 million empty elements", "tree.hwpx",
       testing::build_repeated_zip({{"mimetype", {"application/hwp+zip", "", 0, ""}},
                                    {"Contents/section0.xml", {open_section + "<hp:p>", "<a/>", 16 * MB, "</hp:p></hs:sec>"}}}),
       "문서를 읽는 데 메모리가 너무 많이 필요합니다 (512MB 한도 초과)"},
      {"a central directory of 1.6 million entries", "names.hwpx", package_of_many_names(95 * MB),
       "문서를 읽는 데 메모리가 너무 많이 필요합니다 (512MB 한도 초과)"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    fs::path file = dir / c.name;
    testing::write_text(file, c.bytes);
    testing::PeakRun run = testing::run_for_peak({DASHBOARD_BIN_DIR "/papyrn-extract", platform::path_to_utf8(file)});
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_NE(run.output.find("\"reason\": \"" + std::string(c.reason) + "\""), std::string::npos)
        << c.what << ": " << run.output.substr(0, 300);
    EXPECT_LE(run.peak_bytes, most) << c.what << ": " << (run.peak_bytes >> 20) << " MB at the peak";
    fs::remove(file);
  }
}
#endif

}  // namespace
}  // namespace dashboard::extract
