// The HWPX reader's rules, each on a package made for it: the mimetype, the
// spine's order and the numeric fallback, entries named with backslashes, the
// characters of hp:t and 덧말, objects' paragraphs after their own, a
// password-protected package, and the hostile
// forms: an entry that expands past the limit, XML nested too deep, trees,
// directories and texts that would take more memory than the limit.
#include <gtest/gtest.h>

#include "extract/extract.hpp"
#include "support/document_fixtures.hpp"

namespace dashboard::extract {
namespace {

using testing::build_hwpx;
using testing::build_zip;
using testing::hwpx_section;

// The runs go in unescaped, inside a single hp:run, so an argument must already be well-formed
// XML. A paragraph that needs two runs, or an object between texts without this wrapper, is
// written out by hand in the tests below.
std::string p(std::string_view runs) { return "<hp:p><hp:run>" + std::string(runs) + "</hp:run></hp:p>"; }
// The text is pasted in as markup, not escaped: a test can put <hp:tab/> inside it, but a literal
// angle bracket has to be given as &lt;.
std::string t(std::string_view text) { return "<hp:t>" + std::string(text) + "</hp:t>"; }

// The file name is part of the input, since a zip that is no HWPX package gets another reason when
// it is named .hwpx. Tests that vary the name or the options call extract_bytes themselves.
Result read(const std::string& package) { return extract_bytes(package, "doc.hwpx"); }

TEST(HwpxReader, SectionsFollowTheSpineElseTheirNumbers) {
  // Stored as 10, 2, 0, 1, so neither the package's order nor a sort by name (0, 1, 10, 2) gives
  // the expected 0, 1, 2, 10.
  std::vector<std::pair<std::string, std::string>> sections = {
      {"Contents/section10.xml", hwpx_section(p(t("열한째")))},
      {"Contents/section2.xml", hwpx_section(p(t("셋째")))},
      {"Contents/section0.xml", hwpx_section(p(t("첫째")))},
      {"Contents/section1.xml", hwpx_section(p(t("둘째")))},
  };
  // With an empty spine the reader has just the numbers in the entry names to go by.
  Result by_number = read(build_hwpx(sections, {}));
  ASSERT_EQ(by_number.status, Status::ok) << by_number.reason;
  EXPECT_EQ(by_number.text, "첫째\n둘째\n셋째\n열한째");

  // The spine wins, and what it does not list is not read; a relative href
  // counts from Contents/.
  Result by_spine = read(build_hwpx(sections, {"Contents/section2.xml", "section0.xml", "Contents/header.xml"}));
  ASSERT_EQ(by_spine.status, Status::ok) << by_spine.reason;
  // Sections 1 and 10 are in the package but not in the spine, so their text must be absent. The
  // listed header.xml adds no line and does not fail the read.
  EXPECT_EQ(by_spine.text, "셋째\n첫째");
}

// A form-filling tool writes Contents\section0.xml: the same package with
// its names so written reads as written with slashes, its spine included.
TEST(HwpxReader, EntriesNamedWithBackslashesReadAsWithSlashes) {
  // The folder comes with its separator, and the hrefs are passed apart from it, so the cases can
  // mix one kind of slash in the names with the other in the spine.
  auto named = [](const char* folder) {
    return std::vector<std::pair<std::string, std::string>>{
        {std::string(folder) + "section0.xml", hwpx_section(p(t("첫째")))},
        {std::string(folder) + "section1.xml", hwpx_section(p(t("둘째")))},
    };
  };
  // The spine runs against the numbers: 둘째 before 첫째 shows that the hrefs were matched to entries.
  // If the match failed and the reader fell back to numbers, the order would turn round, as it
  // does in the last case, which has no spine.
  Result slashed = read(build_hwpx(named("Contents/"), {"Contents/section1.xml", "Contents/section0.xml"}));
  ASSERT_EQ(slashed.status, Status::ok) << slashed.reason;
  ASSERT_EQ(slashed.text, "둘째\n첫째");
  const struct {
    const char* what;
    std::string package;
    const char* text;
  } cases[] = {
      {"names with backslashes, hrefs with slashes",
       build_hwpx(named("Contents\\"), {"Contents/section1.xml", "section0.xml"}, '\\'), "둘째\n첫째"},
      {"names and hrefs with backslashes",
       build_hwpx(named("Contents\\"), {"Contents\\section1.xml", "Contents\\section0.xml"}, '\\'), "둘째\n첫째"},
      {"names with backslashes and no manifest", build_hwpx(named("Contents\\"), {}, '\\'), "첫째\n둘째"},
  };
  for (const auto& c : cases) {
    Result r = read(c.package);
    ASSERT_EQ(r.status, Status::ok) << c.what << ": " << r.reason;
    EXPECT_EQ(r.text, c.text) << c.what;
  }
}

TEST(HwpxReader, TextElementsAndObjectsInReadingOrder) {
  std::string cell = "<hp:tc><hp:subList>" + p(t("칸")) + "</hp:subList></hp:tc>";
  // Two rows, the first with two cells and the second with one. Each cell's paragraph becomes a
  // line of its own, row by row: 칸, 둘, 셋.
  std::string table = "<hp:tbl><hp:tr>" + cell + "<hp:tc><hp:subList>" + p(t("둘")) + "</hp:subList></hp:tc></hp:tr>" +
                      "<hp:tr><hp:tc><hp:subList>" + p(t("셋")) + "</hp:subList></hp:tc></hp:tr></hp:tbl>";
  std::string note = "<hp:ctrl><hp:footNote><hp:subList>" + p(t("각주")) + "</hp:subList></hp:footNote></hp:ctrl>";
  // In the first paragraph tab, line break, spaces and hyphen become characters, the marker pen
  // leaves nothing and the entities are decoded. The second joins its texts across both runs as
  // "앞뒤 끝", then gives the table's cells and the footnote. In the third, hp:case is read and
  // hp:default is not. Its outer paragraph has no text of its own, hence the empty line before 새
  // 형식; the paragraph holding one blank makes the empty line after it.
  std::string body =
      p(t("가<hp:tab/>나<hp:lineBreak/>다<hp:nbSpace/>라<hp:fwSpace/>마<hp:hyphen/>바<hp:markpenBegin/>&lt;사&gt;"
          "<hp:markpenEnd/>")) +
      "<hp:p><hp:run>" + t("앞") + table + t("뒤") + "</hp:run><hp:run>" + note + t(" 끝") + "</hp:run></hp:p>" +
      "<hp:p><hp:run><hp:switch><hp:case>" + p(t("새 형식")) + "</hp:case><hp:default>" + p(t("옛 형식")) +
      "</hp:default></hp:switch></hp:run></hp:p>" + p(t(" ")) + p(t("마지막"));
  Result r = read(build_hwpx({{"Contents/section0.xml", hwpx_section(body)}}, {"Contents/section0.xml"}));
  ASSERT_EQ(r.status, Status::ok) << r.reason;
  EXPECT_EQ(r.text, "가\t나\n다 라 마-바<사>\n앞뒤 끝\n칸\n둘\n셋\n각주\n\n새 형식\n\n마지막");
}

// Gives an element that belongs inside a run, beside the hp:t elements and not within one. Base
// and note are pasted in unescaped; an empty note still writes an empty hp:subText.
std::string dutmal(std::string_view base, std::string_view note) {
  return R"(<hp:dutmal posType="TOP" szRatio="50" option="0" styleIDRef="0" align="CENTER"><hp:mainText>)" +
         std::string(base) + "</hp:mainText><hp:subText>" + std::string(note) + "</hp:subText></hp:dutmal>";
}

// A 덧말 stands in its run among the texts: its base, then its note in
// parentheses, before the objects of its paragraph.
TEST(HwpxReader, ARubyTextIsItsBaseThenItsNote) {
  const std::string cell = "<hp:tbl><hp:tr><hp:tc><hp:subList>" + p(t("칸")) + "</hp:subList></hp:tc></hp:tr></hp:tbl>";
  // An empty note must leave no empty parentheses, and a run boundary must add no space. In the
  // last case the table comes before the 덧말 in the run, yet its cell is read after the whole line.
  const struct {
    const char* what;
    std::string body;
    const char* text;
  } cases[] = {
      {"between texts", p(t("훈련은 ") + dutmal("팀단위 훈련", "전술훈련 30% + 현지훈련 20%") + t("으로 한다.")),
       "훈련은 팀단위 훈련(전술훈련 30% + 현지훈련 20%)으로 한다."},
      {"without a note", p(t("가") + dutmal("본말", "") + t("나")), "가본말나"},
      {"in a run of its own", "<hp:p><hp:run>" + t("가") + "</hp:run><hp:run>" + dutmal("漢字", "한자") + "</hp:run></hp:p>",
       "가漢字(한자)"},
      {"after a table in its run", p(t("가") + cell + dutmal("본말", "덧말")), "가본말(덧말)\n칸"},
  };
  for (const auto& c : cases) {
    Result r = read(build_hwpx({{"Contents/section0.xml", hwpx_section(c.body)}}, {}));
    ASSERT_EQ(r.status, Status::ok) << c.what << ": " << r.reason;
    EXPECT_EQ(r.text, c.text) << c.what;
  }
}

TEST(HwpxReader, WhatIsNoHwpxPackageSaysSo) {
  // The same zip appears under two names, because the name alone changes the reason. In the
  // password cases the section is not XML, so the manifest has to be judged first, or the file
  // would be called corrupt. The space after \x88 ends the hex escape, which would otherwise
  // swallow the "e" of "encrypted".
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    Status status;
    const char* reason;
  } cases[] = {
      {"office document", build_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<a/>"}}),
       "letter.odt", Status::unsupported, "지원하지 않는 형식의 파일입니다"},
      {"zip without mimetype", build_zip({{"a.txt", "text"}}), "archive.zip", Status::unsupported,
       "지원하지 않는 형식의 파일입니다"},
      {"zip named hwpx", build_zip({{"a.txt", "text"}}), "doc.hwpx", Status::unsupported,
       "한글이나 PDF 문서로 읽을 수 없는 내용입니다 (손상되었거나 DRM으로 보호된 파일일 수 있습니다)"},
      {"no sections", build_hwpx({}, {}), "doc.hwpx", Status::failed, "파일이 손상되었습니다 (본문 구역이 없습니다)"},
      {"password", build_zip({{"mimetype", "application/hwp+zip"},
                              {"META-INF/manifest.xml", "<odf:manifest><odf:file-entry><odf:encryption-data/>"
                                                        "</odf:file-entry></odf:manifest>"},
                              {"Contents/section0.xml", "\x13\x88 encrypted bytes"}}),
       "secret.hwpx", Status::encrypted, "암호가 걸린 문서입니다"},
      {"password, names with backslashes",
       build_zip({{"mimetype", "application/hwp+zip"},
                  {"META-INF\\manifest.xml", "<odf:manifest><odf:file-entry><odf:encryption-data/>"
                                              "</odf:file-entry></odf:manifest>"},
                  {"Contents\\section0.xml", "\x13\x88 encrypted bytes"}}),
       "secret.hwpx", Status::encrypted, "암호가 걸린 문서입니다"},
      {"broken XML", build_hwpx({{"Contents/section0.xml", "<hs:sec><hp:p>"}}, {}), "doc.hwpx", Status::failed,
       "파일이 손상되었습니다 (Contents/section0.xml: XML 오류"},
  };
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, c.name);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.what << ": " << r.reason;
    // Compared as a prefix: the broken XML case stops where the parser's own message begins.
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.what << ": " << r.reason;
  }
}

TEST(HwpxReader, APackageCutShortIsCorrupt) {
  std::string package = build_hwpx({{"Contents/section0.xml", hwpx_section(p(t("본문")))}}, {});
  // A ZIP without a comment ends in a record of 22 bytes, so cutting 40 removes that record and
  // the end of the directory before it. The kind must still be recognised as hwpx, so that the
  // result is a damaged file and not an unsupported one.
  Result r = read(package.substr(0, package.size() - 40));
  EXPECT_EQ(r.kind, Kind::hwpx);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.reason, "파일이 손상되었습니다 (ZIP 구조가 잘못되었습니다)");
}

TEST(HwpxReader, AnEntryThatExpandsPastTheLimitStops) {
  // 64 MiB of one character, deflated to some 64 KB.
  std::string bomb = hwpx_section(p(t(std::string(64u << 20, 'a'))));
  Options options;
  // An eighth of what the entry expands to; the limit also appears in the reason, as 8MB.
  options.limits.max_expanded_bytes = 8u << 20;
  Result r = extract_bytes(build_hwpx({{"Contents/section0.xml", bomb}}, {}), "bomb.hwpx", options);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.reason, "압축을 풀면 너무 커지는 파일입니다 (8MB 초과)");
}

// What a package makes in memory beyond its bytes, against limits made for
// it: a section's tree, some eighteen times a text of empty elements;
// libzip's directory, some hundreds of bytes an entry; a text element.
TEST(HwpxReader, WhatAPackageMakesInMemoryIsHeld) {
  // The products below are computed in 32 bits before they widen to max_held. 512 * MB fits, but
  // 4096 * MB would wrap to 0.
  constexpr std::uint32_t MB = 1 << 20;
  // The fields are a head, a unit, how often the unit repeats, and a tail. With a count of 0 the
  // entry is just its head.
  const testing::RepeatedText mimetype{"application/hwp+zip", "", 0, ""};
  const std::string head = hwpx_section("");
  // Cuts the closing tag off an empty section, so that a repeated body can follow the opening.
  // This relies on hwpx_section ending in exactly "</hs:sec>", and each tail below has to close
  // the section itself.
  const std::string open = head.substr(0, head.size() - std::string_view("</hs:sec>").size());
  std::vector<std::pair<std::string, testing::RepeatedText>> many_entries{
      {"mimetype", mimetype}, {"Contents/section0.xml", {open + "<hp:p><hp:run><hp:t>가</hp:t></hp:run></hp:p></hs:sec>", "", 0, ""}}};
  // The images are empty, so it is their number that weighs: 16 MB shared among 20,000 entries is
  // about 838 bytes each. The one readable section keeps the package otherwise valid.
  for (int i = 0; i < 20'000; ++i) many_entries.push_back({"BinData/image" + std::to_string(i) + ".png", {}});
  // The tree is 4 MB of "<a/>", which at eighteen times its size is about 72 MB: over 32 MB, well
  // under 512 MB. The second case reads the same package to its end and finds no text, which shows
  // that the first fails by the limit and not by its shape. The 16 MB text would fit in 24 MB by
  // itself, so that case depends on more than one copy's worth being counted.
  const struct {
    const char* what;
    std::string package;
    std::uint64_t max_held;
    Status status;
    const char* reason;
  } cases[] = {
      {"a tree of a million empty elements",
       testing::build_repeated_zip({{"mimetype", mimetype}, {"Contents/section0.xml", {open + "<hp:p>", "<a/>", 1 << 20, "</hp:p></hs:sec>"}}}),
       32 * MB, Status::failed, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (32MB 한도 초과)"},
      {"the same tree within the limit",
       testing::build_repeated_zip({{"mimetype", mimetype}, {"Contents/section0.xml", {open + "<hp:p>", "<a/>", 1 << 20, "</hp:p></hs:sec>"}}}),
       512 * MB, Status::no_text, "문서에 글자가 없습니다 (그림만 있는 문서일 수 있습니다)"},
      {"a directory of 20,000 entries", testing::build_repeated_zip(many_entries), 16 * MB, Status::failed,
       "문서를 읽는 데 메모리가 너무 많이 필요합니다 (16MB 한도 초과)"},
      {"a text element of 16 MB",
       testing::build_repeated_zip({{"mimetype", mimetype}, {"Contents/section0.xml", {open + "<hp:p><hp:run><hp:t>", "A", 16 * MB, "</hp:t></hp:run></hp:p></hs:sec>"}}}),
       24 * MB, Status::failed, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (24MB 한도 초과)"},
  };
  for (const auto& c : cases) {
    Options options;
    options.limits.max_held_bytes = c.max_held;
    Result r = extract_bytes(c.package, "doc.hwpx", options);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.what << ": " << r.reason;
    // Compared whole, so a case that ran into a different limit first would not pass.
    EXPECT_EQ(r.reason, c.reason) << c.what;
  }
}

TEST(HwpxReader, XmlNestedAMillionDeepIsRefused) {
  std::string deep;
  for (int i = 0; i < 1'000'000; ++i) deep += "<hp:p>";
  // The paragraphs are never closed, so this XML is malformed as well as deep. Just the start of
  // the reason is checked, leaving open which of the two is reported.
  Result r = read(build_hwpx({{"Contents/section0.xml", hwpx_section(deep)}}, {}));
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.reason.rfind("파일이 손상되었습니다 (Contents/section0.xml: ", 0), 0u) << r.reason;

  std::string closed = deep;
  // With every paragraph closed the XML is well formed and depth is the one thing left to refuse,
  // so here the reason is checked whole, with its limit of 1000 levels.
  for (int i = 0; i < 1'000'000; ++i) closed += "</hp:p>";
  Result nested = read(build_hwpx({{"Contents/section0.xml", hwpx_section(closed)}}, {}));
  EXPECT_EQ(nested.status, Status::failed);
  EXPECT_EQ(nested.reason, "파일이 손상되었습니다 (Contents/section0.xml: 요소가 1000단계보다 깊게 겹쳐 있습니다)");
}

}  // namespace
}  // namespace dashboard::extract
