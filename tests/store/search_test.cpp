// Relevance search on small databases built through the store's writer: which
// rows each kind of word matches, how scores add up and tie, and the limits.
#include "store/search.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <SQLiteCpp/SQLiteCpp.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::store {
namespace {

using Ids = std::vector<long long>;

class SearchTest : public ::testing::Test {
 protected:
  // Adds a row and returns its id (ids count up from 1 in a fresh file).
  long long add(const std::string& detail, const std::string& status = "ok", const std::string& filename = "doc.hwp",
                const std::optional<std::string>& summary = std::nullopt) {
    NewDocument doc;
    doc.filename = filename;
    doc.status = status;
    doc.summary = summary;
    doc.detail = detail;
    record_document(db, doc);
    return ++last_id;
  }

  Ids search(std::string_view query, int limit = 5) {
    Ids ids;
    for (const DocumentRow& row : search_documents(db, query, limit)) ids.push_back(row.id);
    return ids;
  }

  testing::TempDir dir;
  std::filesystem::path db = dir / "state/dashboard.db";
  long long last_id = 0;
};

TEST_F(SearchTest, BlankQueryOrNoLimitReturnsNothingWithoutOpeningTheDatabase) {
  const std::filesystem::path absent = dir / "absent/dashboard.db";
  for (std::string_view query : {"", "   ", "\t\n", "\u3000", " \u3000\u00a0 "}) {
    EXPECT_TRUE(search_documents(absent, query).empty()) << "query: " << query;
  }
  EXPECT_TRUE(search_documents(absent, "공문", 0).empty());
  EXPECT_TRUE(search_documents(absent, "공문", -1).empty());
  EXPECT_FALSE(std::filesystem::exists(absent.parent_path()));
}

TEST_F(SearchTest, ShortTokenMatchesOkRowsInAnyTextAndTiesByLowestId) {
  add("이 공문은", "blocked");
  long long a = add("공문 안내");
  add("관계 없음");
  long long b = add("", "ok", "공문.hwp");
  long long c = add("", "ok", "x.hwp", "요약: 공문");
  long long d = add("공문");
  long long e = add("공문");
  add("공문");
  EXPECT_EQ(search("공문"), (Ids{a, b, c, d, e}));
  // Each occurrence of the word scores again: every row gets 2.0, same order.
  EXPECT_EQ(search("공문 공문"), (Ids{a, b, c, d, e}));
  EXPECT_EQ(search("공문", 2), (Ids{a, b}));
  EXPECT_EQ(search("없음", 5), (Ids{3}));
  EXPECT_TRUE(search("부재").empty());
}

TEST_F(SearchTest, RowMatchedByLongAndShortTokenRanksFirst) {
  long long only_short = add("공문 안내");
  long long only_long = add("신청서 제출");
  long long both = add("공문 신청서");
  add("신청서 공문 신청서", "blocked");
  for (int i = 0; i < 10; ++i) add("다른 내용");
  Ids ids = search("신청서 공문");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], both);
  EXPECT_NE(std::find(ids.begin(), ids.end(), only_short), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), only_long), ids.end());
}

TEST_F(SearchTest, EqualScoresKeepTheOrderInWhichRowsWereFirstScored) {
  long long first = add("가나");
  long long second = add("다라");
  EXPECT_EQ(search("다라 가나"), (Ids{second, first}));
  EXPECT_EQ(search("가나 다라"), (Ids{first, second}));
}

TEST_F(SearchTest, LongTokenIsOnePhraseWhateverItHolds) {
  long long quoted = add("x a\"b y");
  add("ab");
  add("a\"\"b");
  long long upper = add("NEAR(공문서) filename:abc ABC* \"\"\"");
  add("공문 서");
  struct {
    std::string query;
    Ids expected;
  } cases[] = {
      {"a\"b", {quoted}},
      {"\"\"\"", {upper}},
      {"NEAR(공문서)", {upper}},
      {"filename:abc", {upper}},
      {"abc*", {upper}},
      {"abc", {upper}},  // the index ignores letter case
      {"AND", {}},
      {"(((", {}},
      {"공문서", {upper}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.query), c.expected) << "query: " << c.query;
}

TEST_F(SearchTest, ShortTokenKeepsLikeMeaningAndAsciiCaseFolding) {
  long long upper = add("AI 활용");
  long long lower = add("ai 교육");
  long long mixed = add("Ai");
  add("에이아이");
  long long digit = add("2024년 1월");
  long long digit_later = add("공문 10호");
  long long underscore = add("a_b");
  struct {
    std::string query;
    Ids expected;
  } cases[] = {
      {"AI", {upper, lower, mixed}},
      {"1%", {digit, digit_later}},
      {"a_", {upper, lower, mixed, underscore}},  // "_" stands for any one character
      {"_b", {underscore}},
      {"%", {upper, lower, mixed, 4, digit}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.query), c.expected) << "query: " << c.query;
}

TEST_F(SearchTest, TopRankedRowThatIsNotOkIsDroppedWithoutReplacement) {
  for (int i = 0; i < 10; ++i) add("다른 내용");
  long long blocked = add("신청서신청서신청서", "blocked");
  Ids ok;
  for (int i = 0; i < 6; ++i) ok.push_back(add("이 문서에는 신청서 한 장이 붙어 있고 다른 내용이 길게 이어집니다"));
  Ids ranked = search("신청서", 7);
  EXPECT_EQ(ranked, (Ids{ok.begin(), ok.end()})) << "blocked row " << blocked << " must never come back";
  EXPECT_EQ(search("신청서"), (Ids{ok[0], ok[1], ok[2], ok[3]}));
}

// Rows whose text passed the filter come back whether the AI summarised them
// or not; rows without such a text never do.
TEST_F(SearchTest, ReturnsEveryStatusWhoseTextPassedTheFilter) {
  const struct {
    const char* status;
    bool returned;
  } cases[] = {{"ok", true},           {"disabled", true}, {"ai_failed", true}, {"analyzing", true},
               {"blocked", false},     {"extract_failed", false}, {"no_text", false}, {"pending", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    long long id = add(std::string("현장체험학습 신청서 제출 기한 ") + c.status, c.status);
    // Long words go through the index, short ones through the substring comparison.
    for (const char* query : {"현장체험학습", "기한"}) {
      Ids found = search(query, 100);
      EXPECT_EQ(std::find(found.begin(), found.end(), id) != found.end(), c.returned) << query;
    }
  }
}

TEST_F(SearchTest, EachTokenScoresAtMostFiftyRowsWithTheLowestIds) {
  for (int i = 0; i < 59; ++i) add("공문 신청서 안내가 이어지는 긴 본문입니다");
  long long late = add("공문 고유 신청서 신청서 신청서");
  // 공문 reaches only the first fifty rows, so the late row gets 1.0 from 고유
  // alone and ties behind them; first in order only when 고유 scores first.
  EXPECT_EQ(search("공문 고유"), (Ids{1, 2, 3, 4, 5}));
  EXPECT_EQ(search("고유 공문"), (Ids{late, 1, 2, 3, 4}));
  // The best index match lies beyond the first fifty rows and is not scored.
  EXPECT_EQ(search("신청서"), (Ids{1, 2, 3, 4, 5}));
}

TEST_F(SearchTest, IndexErrorForOneTokenIsIgnored) {
  long long row = add("공문 신청서");
  {
    SQLite::Database c(platform::path_to_utf8(db), SQLite::OPEN_READWRITE);
    c.exec("DROP TABLE documents_fts");
    c.exec("CREATE TABLE documents_fts (filename, summary, detail)");
  }
  EXPECT_EQ(search("신청서 공문"), (Ids{row}));
  EXPECT_TRUE(search("신청서").empty());
}

TEST_F(SearchTest, ReturnsWholeRows) {
  NewDocument doc;
  doc.filename = "(한빛초-1701 붙임) 신청서.hwp";
  doc.status = "ok";
  doc.summary = "요약";
  doc.converted_path = "/srv/converted/a.pdf";
  doc.backup_path = "/srv/backup/a.hwp";
  doc.detail = "본문";
  doc.fields_json = "{\"organization\": \"교육청\"}";
  record_document(db, doc);
  std::vector<DocumentRow> rows = search_documents(db, "신청서");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].filename, doc.filename);
  EXPECT_EQ(rows[0].status, "ok");
  EXPECT_FALSE(rows[0].processed_at.empty());
  EXPECT_EQ(rows[0].summary, doc.summary);
  EXPECT_EQ(rows[0].converted_path, doc.converted_path);
  EXPECT_EQ(rows[0].backup_path, doc.backup_path);
  EXPECT_EQ(rows[0].detail, doc.detail);
  EXPECT_EQ(rows[0].fields_json, doc.fields_json);
}

TEST_F(SearchTest, InvalidUtf8InQueryOrRowsIsNoError) {
  long long row = add("공문 \xff\xfe 신청서");
  EXPECT_EQ(search("\xff\xfe"), (Ids{row}));
  EXPECT_EQ(search("신청서 \xc3"), (Ids{row}));
  EXPECT_TRUE(search("\xed\xa0\x80\xed\xa0\x80").empty());
}

// Up to 64 words every word is searched, a repeated one twice; a longer query
// is searched by its first 64 distinct words, each once.
TEST_F(SearchTest, LongQueriesUseTheirFirstDistinctWordsOnce) {
  long long a = add("가가 내용");
  long long b = add("나나 내용");
  long long c = add("다다 내용");
  auto query = [](int fillers) {
    std::string words = "나나 가가 가가";
    for (int i = 0; i < fillers; ++i) words += " 없" + std::to_string(i);
    return words + " 다다";
  };
  struct {
    int fillers;
    Ids expected;
  } cases[] = {
      {60, {a, b, c}},  // 64 words: 가가 scores twice
      {61, {b, a, c}},  // 65 words: 가가 once, ties keep their order; 다다 is the 64th distinct
      {62, {b, a}},     // 66 words: 다다 is the 65th distinct and is left out
  };
  for (const auto& c : cases) EXPECT_EQ(search(query(c.fillers)), c.expected) << c.fillers << " fillers";
}

TEST_F(SearchTest, FileThatIsNotADatabaseIsAnError) {
  testing::write_text(db, std::string(4096, 'x'));
  EXPECT_THROW(search_documents(db, "공문"), std::runtime_error);
}

}  // namespace
}  // namespace dashboard::store
