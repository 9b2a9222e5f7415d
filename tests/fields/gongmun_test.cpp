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

constexpr bool WITH_PDF = DASHBOARD_WITH_PDF;

fs::path samples_dir() { return platform::path_from_utf8(DASHBOARD_SOURCE_DIR "/tests/fields/samples"); }

// The text as the watcher hands it to the reader: extracted, then masked.
std::string masked_text(const fs::path& file) {
  extract::Result r = extract::extract_file(file);
  EXPECT_EQ(r.status, extract::Status::ok) << file << ": " << r.reason;
  privacy::FilterResult filtered = privacy::sanitize_for_ai(r.text);
  EXPECT_TRUE(filtered.text.has_value()) << file;
  return filtered.text.value_or(std::string());
}

// The kind a LABELS doc_type stands for; nothing for one the labels leave open.
std::optional<Kind> kind_of(const std::string& doc_type) {
  if (doc_type.find("가정통신문") != std::string::npos) return Kind::home_letter;
  if (doc_type.find("보도자료") != std::string::npos) return Kind::press_release;
  if (doc_type.find("서식") != std::string::npos) return Kind::form;
  if (doc_type.find("본문") != std::string::npos) return std::nullopt;
  // 시행문, 결재문서, 공고 and 고시 are all read as 공문.
  return Kind::gongmun;
}

TEST(GongmunSamples, EveryLabelledFieldIsReadAsItsLabelSays) {
  std::vector<labels::Row> rows = labels::read_labels((samples_dir() / "LABELS.tsv").string());
  ASSERT_EQ(rows.size(), 15u);
  for (const labels::Row& row : rows) {
    const std::string file = row.get("file");
    SCOPED_TRACE(file);
    if (file.ends_with(".pdf") && !WITH_PDF) continue;
    Reading reading = read_gongmun(masked_text(samples_dir() / platform::path_from_utf8(file)));
    for (const labels::FieldOf& field : labels::FIELDS) {
      const labels::Label label = labels::parse_label(row.get(field.column));
      const std::optional<Found>& found = reading.*field.member;
      labels::Outcome outcome = labels::score_value(field.column, label, found);
      EXPECT_TRUE(outcome == labels::Outcome::right || outcome == labels::Outcome::rightly_none)
          << field.column << ": read \"" << (found ? found->value : "(nothing)") << "\", labelled \""
          << row.get(field.column) << "\"";
    }
    labels::DeadlineScore deadlines = labels::score_deadlines(labels::parse_deadlines(row.get("deadlines")),
                                                              reading.deadlines);
    EXPECT_EQ(deadlines.wrong, 0) << "deadlines labelled \"" << row.get("deadlines") << "\"";
    EXPECT_EQ(deadlines.found, deadlines.required) << "deadlines labelled \"" << row.get("deadlines") << "\"";
    for (const Deadline& d : reading.deadlines) {
      EXPECT_FALSE(d.label.empty());
      EXPECT_LE(common::count_code_points(d.label), 20u) << d.label;
      EXPECT_NE(d.source.find_first_not_of(' '), std::string::npos);
    }
    if (std::optional<Kind> kind = kind_of(row.get("doc_type"))) {
      EXPECT_EQ(kind_name(reading.kind), kind_name(*kind));
    }
  }
}

TEST(Gongmun, AnyBytesGiveValidTextAndNoThrow) {
  const std::string long_line(3'000'000, 'a');
  std::string labels_only;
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
    std::string json = common::json_text(reading_json(r), common::JsonChars::as_is);
    EXPECT_TRUE(common::is_valid_utf8(json)) << text.substr(0, 40);
    EXPECT_LE(r.deadlines.size(), 20u);
  }
}

}  // namespace
}  // namespace dashboard::fields
