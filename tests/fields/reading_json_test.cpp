// The reading as analysis fields: the keys in their order, each value only when
// found, the kind always, the lists only when they hold something, a
// deadline's source inside it, and one source per value found.
#include "fields/gongmun.hpp"

#include <gtest/gtest.h>

namespace dashboard::fields {
namespace {

using common::Json;

TEST(ReadingJson, KeysInOrderAndOnlyWhatWasFound) {
  Reading r;
  r.kind = Kind::gongmun;
  r.document_number = Found{"교무과-11841", "시행 교무과-11841", true};
  r.target = Found{"내부결재", "수신자 내부결재", true};
  r.enforcement_date = Found{"2026. 6. 24.", "시행 2026. 6. 24.", true};
  r.attachments = {"결과보고서 1부"};
  // The third member, the line, comes out as the deadline's "source"; neither the deadline nor the
  // attachment adds an entry to "sources". The closing flag has no key of its own in the expected
  // object.
  r.deadlines = {Deadline{"신청서 제출", "2027. 1. 15.(금) 17:00까지", "신청서는 2027. 1. 15.(금) 17:00까지 제출", false}};
  EXPECT_EQ(reading_json(r), Json::parse(R"j({
    "document_number": "교무과-11841", "target": "내부결재", "enforcement_date": "2026. 6. 24.", "kind": "공문",
    "attachments": ["결과보고서 1부"],
    "deadlines": [{"label": "신청서 제출", "date": "2027. 1. 15.(금) 17:00까지", "source": "신청서는 2027. 1. 15.(금) 17:00까지 제출"}],
    "sources": [{"field": "document_number", "by": "rule", "line": "시행 교무과-11841"},
                {"field": "target", "by": "rule", "line": "수신자 내부결재"},
                {"field": "enforcement_date", "by": "rule", "line": "시행 2026. 6. 24."}]})j"));
}

TEST(ReadingJson, AllSixValuesAndAnEmptyReading) {
  Reading r;
  // Each value has its own letter and each line its own digit, so a swapped pair would show. The
  // flag is false here and true in the test above, yet "by" is "rule" in both.
  r.document_number = Found{"a", "1", false};
  r.receipt_date = Found{"b", "2", false};
  r.organization = Found{"c", "3", false};
  r.target = Found{"d", "4", false};
  r.title = Found{"e", "5", false};
  r.enforcement_date = Found{"f", "6", false};
  Json j = reading_json(r);
  std::vector<std::string> keys;
  // Walking the object gives its keys in the order it holds them, which is what the next check
  // compares.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // "kind" is followed directly by "sources" because the attachments and deadlines are empty and
  // leave no key.
  EXPECT_EQ(keys, (std::vector<std::string>{"document_number", "receipt_date", "organization", "target", "title",
                                            "enforcement_date", "kind", "sources"}));
  EXPECT_EQ(j["sources"].size(), 6u);
  // Line "6" belongs to the enforcement date, the last value key, so the sources follow the order
  // of the keys.
  EXPECT_EQ(j["sources"][5], Json::parse(R"j({"field": "enforcement_date", "by": "rule", "line": "6"})j"));
  // With nothing read, "sources" stays as an empty array, and a kind never set comes out as 기타.
  EXPECT_EQ(reading_json(Reading{}), Json::parse(R"j({"kind": "기타", "sources": []})j"));
}

}  // namespace
}  // namespace dashboard::fields
