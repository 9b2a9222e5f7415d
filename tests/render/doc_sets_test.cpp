// Document sets: the naming convention, the two normalizers, the reading of the
// analysis fields, and set building with its order, primary document, document
// number, flags, search text and counters.
#include "render/doc_sets.hpp"

#include <gtest/gtest.h>

#include "common/html.hpp"

namespace dashboard::render {
namespace {

using common::Json;
using store::DocumentRow;

// The id also sets the time: id 2 gives "2026-09-02T10:00:00". For ids 1 to 9 a larger id is
// therefore a later row, which the tests on the latest time rely on. Past 9 the last digit wraps,
// so id 10 would sort before id 1. Summary and detail stay unset unless a test fills them in.
DocumentRow make_row(long long id, std::string filename, std::optional<std::string> fields_json = std::nullopt) {
  DocumentRow row;
  row.id = id;
  row.filename = std::move(filename);
  row.processed_at = "2026-09-0" + std::to_string(id % 10) + "T10:00:00";
  row.status = "ok";
  row.fields_json = std::move(fields_json);
  return row;
}

// Everything but the rows defaults to empty, so a test names only the input it is about. The order
// of the rows matters: sets come back in the order in which their first member was passed, whether
// the ids rise or fall.
std::vector<DocSet> build(std::vector<DocumentRow> rows, store::OrderedMap<store::GroupLink> links = {},
                          store::OrderedMap<std::string> statuses = {},
                          store::OrderedMap<std::string> assignments = {}, MemosByKey memos = {},
                          DeadlineCorrections corrections = {}) {
  return build_doc_sets(std::move(rows), links, statuses, assignments, std::move(memos), corrections);
}

std::vector<std::string> member_names(const DocSet& set) {
  std::vector<std::string> names;
  for (const auto& m : set.members) names.push_back(m.row.filename);
  return names;
}

// The opening bracket must be the first character and the part must be closed; text after that is
// free. The name may hold hyphens, since the number is taken from the end: "(새솔-고등-학교-1-2 (첨부)"
// keeps "새솔-고등-학교-1-2" as its key. Leading zeros stay, digits of other scripts count, and the gap
// before the part may be missing or be a tab or a wide space. A second bracket inside the name, a
// missing number, another part word or a bad byte means no group.
TEST(ParseDocGroup, NamingConvention) {
  static const struct {
    std::string filename;
    std::optional<std::string> key;
    std::string part;
  } cases[] = {
      {"(한빛초등학교-1782 (첨부) 교육지원청) 현장체험학습 안내.hwp", "한빛초등학교-1782", "첨부"},
      {"(한빛초등학교-0042(본문)", "한빛초등학교-0042", "본문"},
      {"(새솔-고등-학교-1-2 (첨부)", "새솔-고등-학교-1-2", "첨부"},
      {"(학교-١٢٣ (본문) x", "학교-١٢٣", "본문"},
      {"(학교-12\u3000\t(본문)", "학교-12", "본문"},
      {"x(학교-12 (본문)", std::nullopt, ""},
      {"(학교-12 (기타)", std::nullopt, ""},
      {"(학교- (본문)", std::nullopt, ""},
      {"(학(교-12 (본문)", std::nullopt, ""},
      {"(학교-12 (본문", std::nullopt, ""},
      {"(\xff학교-12 (본문)", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto group = parse_doc_group(c.filename);
    // This has to be an ASSERT: it leaves the test on a mismatch, so the *c.key below is never
    // read from an empty optional.
    ASSERT_EQ(group.has_value(), c.key.has_value()) << c.filename;
    if (group) {
      EXPECT_EQ(group->key, *c.key) << c.filename;
      EXPECT_EQ(group->part, c.part) << c.filename;
    }
  }
}

// Keys are counted, not values, so {"a": null} has fields while {} has none. Text that is cut off,
// starts with a byte order mark or holds an invalid byte inside a string is dropped as a whole,
// with the same result as an absent column.
TEST(FieldsOf, OnlyAnObjectWithKeysCounts) {
  static const struct {
    std::optional<std::string> json;
    bool has_fields;
  } cases[] = {
      {std::nullopt, false}, {"", false},          {"{}", false},        {"[]", false},
      {"[1]", false},        {"\"text\"", false},  {"not json", false},  {"{\"a\": 1", false},
      {"{\"a\": 1}", true},  {"{\"a\": \"\xff\"}", false}, {"\xEF\xBB\xBF{\"a\": 1}", false},
      {"{\"a\": null}", true},
  };
  for (const auto& c : cases) {
    // The fallback text tells an absent column from an empty one in the failure message.
    EXPECT_EQ(fields_of(make_row(1, "a", c.json)).has_value(), c.has_fields) << c.json.value_or("(absent)");
  }
}

// Zero counts as not given whether written 0 or 0.0. Nothing is trimmed and nothing inside a
// container is looked at: " " and [0] are given. Blank strings are left to the normalizers, which
// trim for themselves.
TEST(IsGiven, EmptyValuesAreNotGiven) {
  static const struct {
    const char* json;
    bool given;
  } cases[] = {
      {"null", false}, {"false", false}, {"0", false},    {"0.0", false}, {"\"\"", false}, {"[]", false},
      {"{}", false},   {"true", true},   {"-1", true},    {"0.5", true},  {"\" \"", true}, {"[0]", true},
      {"{\"a\": null}", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_given(Json::parse(c.json)), c.given) << c.json;
}

// An entry of the list counts only if its date is given; a label that is blank after trimming
// becomes "기한". When the list yields nothing, the single "deadline" is tried: entries x and y have
// no date, so the result is the one pair 기한 / 9월 1일. "미상" means no deadline, also with blanks
// around it. Other JSON types turn into their text, so 20260905 becomes "20260905". Markup passes
// through unescaped, which leaves escaping to whoever writes the page.
TEST(NormalizeDeadlines, Table) {
  using D = std::vector<std::pair<std::string, std::string>>;
  static const struct {
    const char* fields;
    D expected;
  } cases[] = {
      {R"({})", {}},
      {R"([])", {}},
      {R"({"deadlines": [{"label": "", "date": "9월 5일"}]})", {{"기한", "9월 5일"}}},
      {R"({"deadlines": [{"label": " \u3000\t", "date": "9월 5일"}]})", {{"기한", "9월 5일"}}},
      {R"({"deadlines": [{"label": " 제출 ", "date": " 2026.9.5 "}, {"date": "9/7"}]})",
       {{"제출", "2026.9.5"}, {"기한", "9/7"}}},
      {R"({"deadlines": [{"label": "x"}, {"label": "y", "date": ""}], "deadline": "9월 1일"})", {{"기한", "9월 1일"}}},
      {R"({"deadlines": [{"label": "x"}]})", {}},
      {R"({"deadline": "미상"})", {}},
      {R"({"deadline": "  미상 "})", {}},
      {R"({"deadline": "   "})", {}},
      {R"({"deadline": " 9월 5일까지 "})", {{"기한", "9월 5일까지"}}},
      {R"({"deadlines": "9월 5일", "deadline": ""})", {}},
      {R"({"deadlines": [1, "x", null, [], {"date": null}, {"date": 0}], "deadline": 5})", {{"기한", "5"}}},
      {R"({"deadlines": [{"label": 3, "date": 20260905}]})", {{"3", "20260905"}}},
      {R"({"deadlines": [{"label": {"a": 1}, "date": true}]})", {{"{\"a\": 1}", "true"}}},
      {R"({"deadlines": [{"label": "</script>", "date": "<&>"}]})", {{"</script>", "<&>"}}},
  };
  for (const auto& c : cases) {
    // Comparing whole lists of pairs checks count and order too. The source is left out here and
    // has its own test.
    D got;
    for (const auto& d : normalize_deadlines(Json::parse(c.fields))) got.emplace_back(d.label, d.date);
    EXPECT_EQ(got, c.expected) << c.fields;
  }
}

// The sentence a deadline was read from comes along as text; it decides
// nothing about which deadlines there are.
TEST(NormalizeDeadlines, SourceComesAlong) {
  auto got = normalize_deadlines(Json::parse(R"({"deadlines": [
      {"label": "제출", "date": "2027. 1. 15.(금) 17:00까지", "source": " 신청서는 2027. 1. 15.(금) 17:00까지 제출 "},
      {"date": "9월 5일", "source": 7}, {"label": "x", "source": "날짜 없는 문장"}]})"));
  // The third entry has a source but no date, so it is dropped. The indexing below needs the size
  // to be certain first.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].date, "2027. 1. 15.(금) 17:00까지");
  EXPECT_EQ(got[0].source, "신청서는 2027. 1. 15.(금) 17:00까지 제출");
  // A source is taken only from a string: 7 gives an empty source, although a number used as a
  // label or date would be turned into text.
  EXPECT_EQ(got[1].source, "");
  EXPECT_EQ(normalize_deadlines(Json::parse(R"({"deadline": "9월 5일"})")).at(0).source, "");
}

// Only an array gives actions; a bare string is not wrapped into a list of one. Strings are
// trimmed and blank ones dropped, and numbers become text. Booleans are dropped here, while a
// deadline's date keeps true as "true".
TEST(NormalizeActionList, Table) {
  static const struct {
    const char* value;
    std::vector<std::string> expected;
  } cases[] = {
      {R"("one text")", {}},
      {R"(null)", {}},
      {R"({"a": "b"})", {}},
      {R"([" a ", "", "  ", 3, 2.5, null, {"x": 1}, [1], true, "b"])", {"a", "3", "2.5", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_action_list(Json::parse(c.value)), c.expected) << c.value;
}

TEST(GroupMemos, ByKeyInFileOrder) {
  std::vector<store::MemoRow> memos = {
      {{"timestamp", "T1"}, {"doc_key", "A"}, {"text", "1"}},
      {{"timestamp", "T2"}, {"text", "no key column"}},
      {{"timestamp", "T3"}, {"doc_key", "A"}, {"text", "3"}},
  };
  MemosByKey groups = group_memos(memos);
  // The number of groups is checked before any lookup with [], which can add a missing key and so
  // change the count.
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups["A"].size(), 2u);
  EXPECT_EQ(memo_field(groups["A"][1], "text"), "3");
  // A memo without the key column is kept under the empty key, and memo_field reads the missing
  // column as an empty string.
  EXPECT_EQ(memo_field(groups[""][0], "text"), "no key column");
  EXPECT_EQ(memo_field(groups[""][0], "doc_key"), "");
}

TEST(BuildDocSets, BodyAndAttachmentFormOneSet) {
  // The attachment comes first on purpose, so the body has to be found by its part and not by its
  // position.
  auto sets = build({make_row(2, "(한빛초등학교-1782 (첨부) 청) 붙임.hwp"), make_row(1, "(한빛초등학교-1782 (본문) 청) 안내.hwp")});
  ASSERT_EQ(sets.size(), 1u);
  const DocSet& s = sets[0];
  EXPECT_EQ(s.key, "한빛초등학교-1782");
  EXPECT_EQ(primary_of(s).row.id, 1);
  // These are positions in members, not row ids: the attachment with id 2 sits at 0 and the body
  // at 1. Reordering members after building would make them point at the wrong rows.
  EXPECT_EQ(s.attachments, std::vector<std::size_t>{0});
  // The latest time is taken over all members; the primary's own would be 2026-09-01.
  EXPECT_EQ(s.latest_processed, "2026-09-02T10:00:00");
  EXPECT_TRUE(s.bundle);
  EXPECT_TRUE(s.has_body);
  EXPECT_EQ(s.doctype, "official");
}

TEST(BuildDocSets, OnlyAttachments) {
  auto sets = build({make_row(3, "(학교-1 (첨부) a"), make_row(2, "(학교-1 (첨부) b")});
  ASSERT_EQ(sets.size(), 1u);
  // With no body in the set, the first member stands in as primary.
  EXPECT_EQ(primary_of(sets[0]).row.id, 3);
  EXPECT_FALSE(sets[0].has_body);
  EXPECT_TRUE(sets[0].bundle);
  EXPECT_EQ(sets[0].doctype, "official");
}

TEST(BuildDocSets, RepeatedFileNames) {
  // Inside one set a file name appears once, and the row passed first stays, here the newer one
  // with id 5.
  auto convention = build({make_row(5, "(학교-1 (본문) a"), make_row(4, "(학교-1 (본문) a")});
  ASSERT_EQ(convention.size(), 1u);
  ASSERT_EQ(convention[0].members.size(), 1u);
  EXPECT_EQ(convention[0].members[0].row.id, 5);

  auto singles = build({make_row(5, "memo.hwp"), make_row(4, "memo.hwp")});
  ASSERT_EQ(singles.size(), 2u);
  // The key of a single file comes from its row id, not its name, so two files with the same name
  // stay two sets.
  EXPECT_EQ(singles[0].key, "__single__5");
  EXPECT_EQ(singles[1].key, "__single__4");
  EXPECT_FALSE(singles[0].bundle);
  EXPECT_EQ(singles[0].doctype, "other");
  EXPECT_FALSE(singles[0].members[0].part.has_value());
}

TEST(BuildDocSets, ManualLinks) {
  // Links are looked up by file name and give a key and a part, which override what the name
  // itself says: the first file reads as an attachment of 학교-1 but becomes the body of 수동. A link
  // may also name the key of a single file, or one that no other row has.
  store::OrderedMap<store::GroupLink> links = {
      {"(학교-1 (첨부) x", {"수동", "본문"}},
      {"stray.hwp", {"__single__7", "첨부"}},
      {"alone.hwp", {"nobody else", "첨부"}},
  };
  auto sets = build({make_row(9, "(학교-1 (첨부) x"), make_row(8, "stray.hwp"), make_row(7, "single.hwp"),
                     make_row(6, "alone.hwp"), make_row(5, "(학교-1 (본문) y")},
                    links);
  // Five rows give four sets, because row 8 joins row 7. That set stands where row 8 was, as its
  // first member, though the key belongs to row 7.
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0].key, "수동");
  EXPECT_EQ(sets[0].members[0].part, "본문");
  EXPECT_TRUE(sets[0].has_body);
  EXPECT_EQ(sets[1].key, "__single__7");
  EXPECT_EQ(member_names(sets[1]), (std::vector<std::string>{"stray.hwp", "single.hwp"}));
  // A link to a single file's key does not make a bundle, even with two members. Neither of them
  // is a body, so the first is primary.
  EXPECT_FALSE(sets[1].bundle);
  EXPECT_EQ(primary_of(sets[1]).row.filename, "stray.hwp");
  EXPECT_EQ(sets[2].key, "nobody else");
  EXPECT_EQ(member_names(sets[2]), std::vector<std::string>{"alone.hwp"});
  EXPECT_EQ(sets[3].key, "학교-1");
  // Only a member that a link placed is marked linked.
  EXPECT_TRUE(sets[0].members[0].linked);
  EXPECT_TRUE(sets[1].members[0].linked);
  EXPECT_FALSE(sets[1].members[1].linked);
  EXPECT_TRUE(sets[2].members[0].linked);
  EXPECT_FALSE(sets[3].members[0].linked);
}

TEST(BuildDocSets, DocumentNumberFromTheFirstAttachmentThatGivesOne) {
  // The body's number is an empty string and so not given. The attachments are then tried in
  // member order: a has fields but no number, b gives 1782, which is turned into text.
  auto sets = build({make_row(3, "(학교-1 (첨부) a", R"({"organization": "x"})"),
                     make_row(2, "(학교-1 (첨부) b", R"({"document_number": 1782})"),
                     make_row(1, "(학교-1 (본문) c", R"({"document_number": ""})")});
  EXPECT_EQ(sets[0].document_number, "1782");

  auto single = build({make_row(1, "a.hwp", R"({"document_number": "교무-12"})"), make_row(2, "b.hwp", "{}")});
  EXPECT_EQ(single[0].doctype, "official");
  EXPECT_EQ(single[1].doctype, "other");
}

// A single file is a 공문 when the reader says so by its layout, also without
// a number; only the primary's kind counts, and rows without one behave as before.
TEST(BuildDocSets, DoctypeByTheReadersKind) {
  // The kind must be a string that matches exactly: a leading blank or an array around it gives
  // "other". The 가정통신문 row is official through its number, not its kind.
  static const struct {
    const char* primary;
    const char* attachment;  // nullptr: a single file
    const char* doctype;
  } cases[] = {
      {R"({"kind": "공문"})", nullptr, "official"},
      {R"({"kind": "보도자료"})", nullptr, "other"},
      {R"({"kind": "가정통신문", "document_number": "가정통신 2015-250"})", nullptr, "official"},
      {R"({"kind": " 공문"})", nullptr, "other"},
      {R"({"kind": ["공문"]})", nullptr, "other"},
      {R"({"organization": "교육청"})", nullptr, "other"},
      {"{}", nullptr, "other"},
      {R"({"kind": "기타"})", R"({"kind": "공문"})", "official"},  // a bundle in any case
  };
  for (const auto& c : cases) {
    std::vector<DocumentRow> rows;
    if (c.attachment) {
      rows.push_back(make_row(2, "(학교-1 (첨부) b", c.attachment));
      rows.push_back(make_row(1, "(학교-1 (본문) a", c.primary));
    } else {
      rows.push_back(make_row(1, "a.hwp", c.primary));
    }
    EXPECT_EQ(build(std::move(rows)).at(0).doctype, c.doctype) << c.primary;
  }
  DocumentRow single = make_row(1, "a.hwp", R"({"kind": "공문"})");
  DocumentRow other = make_row(2, "b.hwp", R"({"kind": "서식"})");
  SetCounters counters;
  for (const auto& set : build({single, other})) count_set(counters, set);
  EXPECT_EQ(counters.official, 1);
  EXPECT_EQ(counters.other, 1);
}

// The key's corrections stand in place of the fields' deadlines (even of an
// empty list: no deadline), trimmed, without sources, a row without a date
// left out; other keys keep theirs.
TEST(BuildDocSets, CorrectionsReplaceTheDeadlines) {
  const char* fields = R"({"deadlines": [{"label": "제출", "date": "9월 5일", "source": "9월 5일까지 제출"}]})";
  // Corrections are looked up by set key. Of the three rows for the first file two remain: the
  // blank label becomes "기한" and the row without a date goes.
  DeadlineCorrections corrections = {
      {"__single__1", {{" 회신 ", " 9월 7일 "}, {"", "9월 9일"}, {"이름만", ""}}},
      {"__single__2", {}},
  };
  auto sets = build({make_row(1, "a.hwp", fields), make_row(2, "b.hwp", fields), make_row(3, "c.hwp", fields),
                     make_row(4, "d.hwp")},
                    {}, {}, {}, {}, corrections);
  ASSERT_EQ(sets.size(), 4u);
  using D = std::vector<std::tuple<std::string, std::string, std::string>>;
  auto deadlines = [](const DocSet& set) {
    D out;
    for (const auto& d : set.deadlines) out.emplace_back(d.label, d.date, d.source);
    return out;
  };
  EXPECT_EQ(deadlines(sets[0]), (D{{"회신", "9월 7일", ""}, {"기한", "9월 9일", ""}}));
  EXPECT_TRUE(sets[0].deadlines_corrected);
  EXPECT_EQ(deadlines(sets[1]), D{});
  // An empty list still counts as a correction, so the flag tells "corrected to none" from "none
  // found", as in the fourth set.
  EXPECT_TRUE(sets[1].deadlines_corrected);
  EXPECT_EQ(deadlines(sets[2]), (D{{"제출", "9월 5일", "9월 5일까지 제출"}}));
  EXPECT_FALSE(sets[2].deadlines_corrected);
  EXPECT_FALSE(sets[3].deadlines_corrected);
}

TEST(BuildDocSets, ValuesFromThePrimaryFields) {
  // A receipt date of 0 is not given and reads as empty. Fields that do not parse leave the set
  // standing, only without values.
  auto sets = build({make_row(1, "a.hwp",
                              R"({"receipt_date": "2026-09-01", "deadlines": [{"label": "제출", "date": "9월 5일"}]})"),
                     make_row(2, "b.hwp", R"({"receipt_date": 0, "deadline": "9월 9일"})"),
                     make_row(3, "c.hwp", "not json")});
  EXPECT_EQ(sets[0].receipt_date, "2026-09-01");
  ASSERT_EQ(sets[0].deadlines.size(), 1u);
  EXPECT_EQ(sets[0].deadlines[0].label, "제출");
  EXPECT_EQ(sets[1].receipt_date, "");
  EXPECT_EQ(sets[1].deadlines[0].date, "9월 9일");
  EXPECT_TRUE(sets[2].deadlines.empty());
  EXPECT_FALSE(primary_of(sets[2]).fields.has_value());
}

TEST(BuildDocSets, SearchText) {
  DocumentRow body = make_row(1, "(학교-1 (본문) ÀB", R"({"z": "Zebra", "list": ["SKIPPED"], "n": 3, "o": {"K": 1}, "nul": null, "t": true})");
  body.summary = "Sum\nMary";
  body.detail = "İ\r\tx";
  DocumentRow att = make_row(2, "(학교-1 (첨부) C", R"({"attachment": "NOT IN"})");
  auto sets = build({std::move(att), std::move(body)});
  // Pieces are joined by one space, and an empty piece still gets its own: the attachment has
  // neither summary nor detail, hence three spaces after "c". The null leaves two before "true",
  // while the array is skipped with no trace. The line feed in the summary becomes a space, but \r
  // and \t stay. Only the primary's fields are searched, so "NOT IN" is missing.
  EXPECT_EQ(search_text(sets[0]), "(학교-1 (첨부) c   (학교-1 (본문) àb sum mary i̇\r\tx zebra 3 {\"k\": 1}  true");
}

// The card writes the search text lower-cased and escaped piece by piece; it
// must read exactly as the whole text lower-cased at once, then escaped, also
// where a capital sigma or a bad byte stands at the end or start of a piece.
TEST(BuildDocSets, EscapedSearchTextIsTheSearchTextEscaped) {
  static const struct {
    const char* name;
    std::string filename;
    std::optional<std::string> summary, detail, fields;
  } cases[] = {
      {"plain", "(학교-1 (본문) ÀB.hwp", "요약 <b>", "본문\n둘째 줄", R"({"overview": "ΟΔΟΣ"})"},
      {"sigma at the ends of pieces", "ΑΣ", "Σ", "ΣΑ\nΣ", R"({"a": "ΑΣ", "b": "Σ", "c": 1})"},
      {"dotted capital I", "İ.hwp", std::nullopt, "İİ", std::nullopt},
      {"invalid bytes", "bad\xFF", "\xE2\x82", "\xED\xA0\x80 & more text than sixteen bytes", "not json"},
      {"empty pieces", "", "", "", "{}"},
  };
  for (const auto& c : cases) {
    DocumentRow row = make_row(1, c.filename, c.fields);
    row.summary = c.summary;
    row.detail = c.detail;
    // The suffix makes the second name differ, otherwise the row would be dropped as a repeat in
    // the first case, where both share a key and form one set. In the other cases the two rows are
    // two single sets. This row has no summary, so an absent piece is covered as well.
    DocumentRow other = make_row(2, c.filename + "ΣΑΣ", c.fields);
    other.detail = c.detail;
    for (auto& set : build({std::move(row), std::move(other)})) {
      // The function appends, so each set needs a fresh string.
      std::string attribute;
      append_search_text_escaped(attribute, set);
      EXPECT_EQ(attribute, common::escape_html(search_text(set))) << c.name;
    }
  }
}

TEST(BuildDocSets, AnnotationsAndCounters) {
  store::OrderedMap<std::string> statuses = {{"__single__1", "done"}, {"학교-1", "hold"}};
  store::OrderedMap<std::string> assignments = {{"__single__1", "mine"}, {"__single__2", "fyi"}, {"학교-1", "mine"}};
  MemosByKey memos;
  memos["학교-1"] = {{{"timestamp", "T"}, {"doc_key", "학교-1"}, {"text", "m"}}};
  // The sets come out as 학교-1, __single__2 and __single__1, and statuses, assignments and memos
  // are attached by those keys. A key without an entry gives an empty value.
  auto sets = build({make_row(3, "(학교-1 (본문) a"), make_row(2, "b.hwp"), make_row(1, "c.hwp", R"({"document_number": "N"})")},
                    {}, statuses, assignments, memos);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].workflow_status, "hold");
  EXPECT_EQ(sets[0].memos.size(), 1u);
  EXPECT_EQ(sets[1].assignment, "fyi");
  EXPECT_EQ(sets[1].workflow_status, "");
  EXPECT_TRUE(sets[1].memos.empty());
  SetCounters counters;
  for (const auto& s : sets) count_set(counters, s);
  // The bundle and the file with a number are official, b.hwp is other. The "done" set still
  // counts under mine, which makes two.
  EXPECT_EQ(counters.official, 2);
  EXPECT_EQ(counters.other, 1);
  EXPECT_EQ(counters.mine, 2);
  EXPECT_EQ(counters.fyi, 1);
}

}  // namespace
}  // namespace dashboard::render
