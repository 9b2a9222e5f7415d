// The reader end to end. First the labelled samples: each real document is read
// as the watcher reads it (extracted, then masked by the filter) and every
// labelled field is held to its label by the labels' rules, so a wrong value
// and a missed one both fail. Then what the reader must survive: bytes that
// are no text, lines without end, and a text of nothing but labels.
#include "fields/gongmun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "fields/label_rules.hpp"
#include "platform/paths.hpp"
#include "privacy/privacy.hpp"

namespace dashboard::fields {
namespace {

namespace fs = std::filesystem;

// The build has to define this macro. Where it is false the PDF samples are skipped, though their
// rows still count towards the number of labels expected below.
constexpr bool WITH_PDF = DASHBOARD_WITH_PDF;

// The macro must expand to a string literal, because it is joined to the next literal at compile
// time.
fs::path samples_dir() { return platform::path_from_utf8(DASHBOARD_SOURCE_DIR "/tests/fields/samples"); }

// The text as the watcher hands it to the reader: extracted, then masked.
std::string masked_text(const fs::path& file) {
  // The checks here do not end the test. After a failed extraction or masking the reader gets
  // whatever text is left, an empty one if the filter returned none, and the remaining samples
  // still run.
  extract::Result r = extract::extract_file(file);
  EXPECT_EQ(r.status, extract::Status::ok) << file << ": " << r.reason;
  privacy::FilterResult filtered = privacy::sanitize_for_ai(r.text);
  EXPECT_TRUE(filtered.text.has_value()) << file;
  return filtered.text.value_or(std::string());
}

// The kind a LABELS doc_type stands for; nothing for one the labels leave open.
std::optional<Kind> kind_of(const std::string& doc_type) {
  // These are substring searches and the first match wins, so a doc_type may carry further words,
  // and the order decides when it names two kinds.
  if (doc_type.find("가정통신문") != std::string::npos) return Kind::home_letter;
  if (doc_type.find("보도자료") != std::string::npos) return Kind::press_release;
  if (doc_type.find("서식") != std::string::npos) return Kind::form;
  if (doc_type.find("본문") != std::string::npos) return std::nullopt;
  // 시행문, 결재문서, 공고 and 고시 are all read as 공문.
  return Kind::gongmun;
}

// Each row names a file and its expected fields. The file goes through masked_text and
// read_gongmun, and the reading is then scored field by field, then for its deadlines, then for
// its kind.
TEST(GongmunSamples, EveryLabelledFieldIsReadAsItsLabelSays) {
  std::vector<labels::Row> rows = labels::read_labels((samples_dir() / "LABELS.tsv").string());
  // Without this count an empty or shortened label file would let the loop pass while checking
  // little or nothing. Adding a sample means changing the number.
  ASSERT_EQ(rows.size(), 15u);
  for (const labels::Row& row : rows) {
    const std::string file = row.get("file");
    // Adds the file name to each failure reported within this turn of the loop, including those
    // raised inside masked_text.
    SCOPED_TRACE(file);
    if (file.ends_with(".pdf") && !WITH_PDF) continue;
    Reading reading = read_gongmun(masked_text(samples_dir() / platform::path_from_utf8(file)));
    // The table pairs a column name with a pointer to a member of Reading, so a field added there
    // is checked here without a change to this loop.
    for (const labels::FieldOf& field : labels::FIELDS) {
      const labels::Label label = labels::parse_label(row.get(field.column));
      const std::optional<Found>& found = reading.*field.member;
      labels::Outcome outcome = labels::score_value(field.column, label, found);
      // Both passing outcomes are named, so that any other one fails. The message shows the value
      // read beside the raw label cell, with "(nothing)" for a field that was not read.
      EXPECT_TRUE(outcome == labels::Outcome::right || outcome == labels::Outcome::rightly_none)
          << field.column << ": read \"" << (found ? found->value : "(nothing)") << "\", labelled \""
          << row.get(field.column) << "\"";
    }
    labels::DeadlineScore deadlines = labels::score_deadlines(labels::parse_deadlines(row.get("deadlines")),
                                                              reading.deadlines);
    // This check needs the next one beside it: a reading without deadlines has no wrong one in it,
    // and only the comparison of found with required shows what was missed.
    EXPECT_EQ(deadlines.wrong, 0) << "deadlines labelled \"" << row.get("deadlines") << "\"";
    EXPECT_EQ(deadlines.found, deadlines.required) << "deadlines labelled \"" << row.get("deadlines") << "\"";
    for (const Deadline& d : reading.deadlines) {
      EXPECT_FALSE(d.label.empty());
      // The limit is in code points, not bytes: a Korean syllable takes three bytes in UTF-8, so a
      // label of 20 syllables is 60 bytes long.
      EXPECT_LE(common::count_code_points(d.label), 20u) << d.label;
      // Rejects an empty source as well as one made of spaces, since the search returns npos for
      // both.
      EXPECT_NE(d.source.find_first_not_of(' '), std::string::npos);
    }
    // A doc_type that leaves the kind open skips only this check; the fields and deadlines of that
    // sample have been compared already.
    if (std::optional<Kind> kind = kind_of(row.get("doc_type"))) {
      EXPECT_EQ(kind_name(reading.kind), kind_name(*kind));
    }
  }
}

// One small text per rule that a reader gets wrong most easily, each read
// whole: the fields are all that the text gives, nothing more.
TEST(Gongmun, TheTrickyRules) {
  // The expected JSON is the whole reading, so a field that is not read must be absent rather than
  // empty, and an extra one fails the case. The raw strings need the delimiter j because values
  // such as "2026. 3. 13.(금)" contain a bracket followed by a quote, which would end a plain raw
  // string. Values may also be completed from elsewhere in the text: the 가정통신문 due on 10. 10.(금)
  // is dated 2025. 10. 1., so its deadline reads 2025. 10. 10.(금)까지.
  static const struct {
    const char* rule;
    const char* text;
    const char* fields;  // reading_json without its sources
  } cases[] = {
      {"a 시행 line split over cells, the 접수 cells empty",
       "서울시립대학교\n수신자\n내부결재\n(경유)\n제  목\n결과서\n본문입니다.  끝.\n\n★주무관\n교무과장\n06/24\n협조자\n시행\n"
       "교무과-11841\n(\n2026. 6. 24.\n)\n접수\n\n(\n\n)\n우\n02504",
       R"j({"document_number": "교무과-11841", "organization": "서울시립대학교", "target": "내부결재", "title": "결과서",
            "enforcement_date": "2026. 6. 24.", "kind": "공문"})j"},
      {"the same cells in a PDF's order",
       "마 포 소 방 서\n수신\n\n각 부서장\n\n제목\n\n훈련 알림\n\n본문\n\n끝.\n\n마포소방서장\n이찬행\n협조자\n\n시행\n\n"
       "소방행정과-7244\n\n우 04098\n\n( 2026. 6. 23. ) 접수\n\n(\n\n서울특별시 마포구\n)",
       R"j({"document_number": "소방행정과-7244", "organization": "마포소방서장", "target": "각 부서장", "title": "훈련 알림",
            "enforcement_date": "2026. 6. 23.", "kind": "공문"})j"},
      {"a law's 제N호 and an article are no document number",
       "제목 안전 점검 안내\n1. 「소방시설법」 제4조 제8호(제7조제1항제2호 관련) 및 대통령령 제18588호에 따라 알립니다.",
       R"j({"title": "안전 점검 안내", "kind": "기타"})j"},
      {"a report's own serial is not its number; the 문서번호 cell is",
       "문서번호\n현장대응단-5186\n결재일자\n2026. 6. 25.\n\n대응 결과 보고(제2026-298호)\n\n2026. 6.\n\n현장대응단",
       R"j({"document_number": "현장대응단-5186", "organization": "현장대응단", "title": "대응 결과 보고(제2026-298호)",
            "enforcement_date": "2026. 6. 25.", "kind": "공문"})j"},
      {"a quarter is no date",
       "제목 실적 제출 안내\n1. ('25.3분기) 추진실적을 제출하여 주시기 바랍니다.",
       R"j({"title": "실적 제출 안내", "kind": "기타"})j"},
      {"a range ends on its deadline, a period's start is none",
       "제목 모집 안내\n가. 신청기간 : 2026. 3. 2.(월) ~ 3. 13.(금)\n나. 운영기간 : 2026. 4. 1. ~ 2026. 12. 31.",
       R"j({"title": "모집 안내", "kind": "기타",
            "deadlines": [{"label": "신청", "date": "2026. 3. 13.(금)", "source": "가. 신청기간 : 2026. 3. 2.(월) ~ 3. 13.(금)"}]})j"},
      {"a time of day is kept, an event's time is no deadline",
       "제목 연수 안내\n가. 일시: 2027. 1. 20.(수) 14:00\n나. 신청서는 2027. 1. 15.(금) 17:00까지 제출하여 주십시오.",
       R"j({"title": "연수 안내", "kind": "기타",
            "deadlines": [{"label": "신청서 제출", "date": "2027. 1. 15.(금) 17:00까지",
                           "source": "나. 신청서는 2027. 1. 15.(금) 17:00까지 제출하여 주십시오."}]})j"},
      {"수신자 참조: the list stands at the foot",
       "서울특별시교육청\n수신  수신자 참조\n제목  협조 요청\n본문.  끝.\n\n서울특별시교육감\n\n수신자  강남초등학교장, 서초초등학교장",
       R"j({"organization": "서울특별시교육감", "target": "강남초등학교장, 서초초등학교장", "title": "협조 요청", "kind": "공문"})j"},
      {"a 보도자료's head: its times are no deadlines, its date is the 배포's",
       "보도자료\n\n학교 안전 대책 발표\n보도시점\n2024. 6. 21.(금) 11:00까지 엠바고\n배포\n2024. 6. 21.(금) 09:00\n"
       "  교육부는 대책을 발표하였다.\n담당 부서\n학교안전과",
       R"j({"organization": "학교안전과", "title": "학교 안전 대책 발표", "enforcement_date": "2024. 6. 21.(금)",
            "kind": "보도자료"})j"},
      {"a form's empty cells hold no values",
       "[별지 제1호서식]\n현장체험학습 신청서\n수신\n\n(경유)\n제목\n\n학년\n\n반\n\n신청일\n     년      월      일\n"
       "보호자            (서명 또는 인)\n\n○○초등학교장 귀하",
       R"j({"title": "현장체험학습 신청서", "kind": "서식"})j"},
      {"a related document's number and date are not this one's",
       "제목 점용 협조 요청\n1. 관련: 도로과-9012호(2026. 2. 20.) 「점용 계획 제출(2026. 2. 27.까지)」\n"
       "2. 위 호와 관련하여 2026. 3. 30.까지 회신하여 주세요.",
       R"j({"title": "점용 협조 요청", "kind": "기타",
            "deadlines": [{"label": "회신", "date": "2026. 3. 30.까지", "source": "2. 위 호와 관련하여 2026. 3. 30.까지 회신하여 주세요."}]})j"},
      {"a 가정통신문's closing, the police credit line above the 학교장",
       "「 초등학생 대상 범죄 예방 안내 」\n솔숲 교육 소식\n학부모님께 감사드립니다.\n회신서는 10. 10.(금)까지 담임선생님께 제출해 주세요.\n"
       "대전유성경찰서 여성청소년과 청소년보호계([PHONE_MASKED])\n2025. 10. 1.\n\n대전송림초등학교장",
       R"j({"organization": "대전송림초등학교장", "title": "초등학생 대상 범죄 예방 안내", "enforcement_date": "2025. 10. 1.",
            "kind": "가정통신문",
            "deadlines": [{"label": "회신서 제출", "date": "2025. 10. 10.(금)까지",
                           "source": "회신서는 10. 10.(금)까지 담임선생님께 제출해 주세요."}]})j"},
      {"a 가정통신문's number is its own, and makes no 공문 of it",
       "(가정통신 2015-250)\n「 현장체험학습 안내 」\n학부모님께\n2015. 10. 5.\n남 성 초 등 학 교 장",
       R"j({"document_number": "가정통신 2015-250", "organization": "남 성 초 등 학 교 장", "title": "현장체험학습 안내",
            "enforcement_date": "2015. 10. 5.", "kind": "가정통신문"})j"},
  };
  for (const auto& c : cases) {
    common::Json fields = reading_json(read_gongmun(c.text));
    // Only the top-level sources are removed. Each deadline keeps its own source, which is
    // therefore compared word for word.
    fields.erase("sources");
    // The expectation is parsed before comparing, so the line breaks and indentation inside the
    // raw strings do not matter.
    EXPECT_EQ(fields, common::Json::parse(c.fields)) << c.rule;
  }
}

// No check for exceptions is written out: GoogleTest reports one that escapes the reader as a
// failure of this test.
TEST(Gongmun, AnyBytesGiveValidTextAndNoThrow) {
  // Used on both sides of a deadline below, which makes a single line of about six million bytes.
  // Work that grows with the square of the line length would show here as a test that hardly ends.
  const std::string long_line(3'000'000, 'a');
  std::string labels_only;
  // Gives 14,000 lines, seven in each round, in which a label is followed by further labels or
  // empty brackets. A reader that searches ahead from each label for its value meets its worst
  // case here.
  for (int i = 0; i < 2000; ++i) labels_only += "시행\n접수\n수신\n(\n)\n제목\n끝.\n";
  static const std::string cases[] = {
      "",
      std::string("\xff\xfe\x80 시행 교무과-1\n(\n2026. 6. 24.\n)\n\xc3", 40),
      "시행 \xed\xa0\x80-12 (2026. 6. 24.)\n제목 \xf0\x28\x8c\x28 요청\n2026. 3. 2.까지 \xe0\x80 제출",
      long_line + "2026. 3. 2.까지 제출" + long_line,
      labels_only,
      std::string(100000, '\n'),
      std::string("2026. 3. 2.\0까지 제출\n\0\0", 24),
  };
  for (const std::string& text : cases) {
    Reading r = read_gongmun(text);
    // The characters are written as they are, so that a broken byte carried over from the input
    // into a field reaches the UTF-8 check below.
    std::string json = common::json_text(reading_json(r), common::JsonChars::as_is);
    // The message quotes at most 40 bytes, since one of the inputs is millions of bytes long.
    // Position 0 is valid for substr even on the empty text.
    EXPECT_TRUE(common::is_valid_utf8(json)) << text.substr(0, 40);
    // The cap on deadlines has to hold whatever the input is.
    EXPECT_LE(r.deadlines.size(), 20u);
  }
}

}  // namespace
}  // namespace dashboard::fields
