// The annotation files: reading hand-edited files, the ordered-map rules of the
// key-value files, memo appends with the upgrade of the old memo file, deadline
// corrections, the schedule export, and changes from many threads at once.
#include "store/annotations.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <set>
#include <thread>

#include "common/csv.hpp"
#include "common/regex.hpp"
#include "store/document_store.hpp"
#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::store {
namespace {

using testing::read_text;
using testing::write_text;
using Map = OrderedMap<std::string>;

// UTF-8 byte-order mark, which the files written by the store are expected to start with and
// hand-edited ones may lack. Keeping it in a constant of its own also matters to the compiler: a
// hex escape takes in every hex digit after it, so "\xBFdoc_key" in one literal would swallow the
// d.
const std::string BOM = "\xEF\xBB\xBF";

// Gives each test a temporary directory of its own, with settings that point into a "state"
// directory below it. That directory is not made here, so a test can tell whether a call created
// it.
class AnnotationsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialized in the order of
  // declaration.
  common::Settings settings = common::Settings::in_directory(dir.path() / "state");
};

TEST_F(AnnotationsTest, MissingFilesReadEmptyAndReadingCreatesNothing) {
  EXPECT_TRUE(read_feedback(settings).empty());
  EXPECT_TRUE(read_card_status(settings).empty());
  EXPECT_TRUE(read_card_assignment(settings).empty());
  EXPECT_TRUE(read_group_links(settings).empty());
  EXPECT_TRUE(read_card_deadlines(settings).empty());
  // Checks the directory and not the single files, so a read that left behind even a lock file
  // would fail here.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "state"));
}

TEST_F(AnnotationsTest, SettingThenClearingLeavesTheHeaderAlone) {
  set_card_status(settings, "K", "done");
  EXPECT_EQ(read_text(settings.CARD_STATUS_CSV_PATH), BOM + "doc_key,status\r\nK,done\r\n");
  // An empty value is the way to remove a mark; it is not stored as a row with an empty status.
  set_card_status(settings, "K", "");
  EXPECT_EQ(read_text(settings.CARD_STATUS_CSV_PATH), BOM + "doc_key,status\r\n");
}

TEST_F(AnnotationsTest, RemovalOnAMissingFileCreatesItWithTheHeader) {
  // Clearing through a setter still leaves a header-only file, whereas remove_group_link and
  // remove_card_deadlines must make no file when there is nothing to remove.
  set_card_assignment(settings, "K", "");
  EXPECT_EQ(read_text(settings.CARD_ASSIGNMENT_CSV_PATH), BOM + "doc_key,assignment\r\n");
}

TEST_F(AnnotationsTest, KeysKeepTheirPlaces) {
  for (const char* key : {"A", "B", "C"}) set_card_assignment(settings, key, "fyi");
  // B changes its value but must stay second, while the new key D goes to the end.
  set_card_assignment(settings, "B", "mine");
  set_card_assignment(settings, "D", "fyi");
  EXPECT_EQ(read_card_assignment(settings), (Map{{"A", "fyi"}, {"B", "mine"}, {"C", "fyi"}, {"D", "fyi"}}));
}

TEST_F(AnnotationsTest, HandEditedFilesReadSanely) {
  // Each case is the raw bytes of a file and the map they must read as. With stray quotes, text
  // after a closing quote joins the field, so "A"x gives Ax, and a quote inside an unquoted field
  // is an ordinary character, so do"ne stays as it is. A missing value column gives empty values,
  // but without the key column no row has a key and nothing is read.
  static const struct {
    const char* name;
    std::string file;
    Map expected;
  } cases[] = {
      {"repeated key: later value, first place", "doc_key,status\r\nA,done\r\nB,hold\r\nA,hold\r\n",
       {{"A", "hold"}, {"B", "hold"}}},
      {"empty key dropped", "doc_key,status\r\n,done\r\nA,done\r\n", {{"A", "done"}}},
      {"no byte-order mark, LF only", "doc_key,status\nA,done\n", {{"A", "done"}}},
      {"lone CR line ends", "doc_key,status\rA,done\rB,hold", {{"A", "done"}, {"B", "hold"}}},
      {"short row reads empty value", "doc_key,status\r\nA\r\n", {{"A", ""}}},
      {"extra fields ignored", "doc_key,status\r\nA,done,x,y\r\n", {{"A", "done"}}},
      {"columns found by name", "status,doc_key\r\ndone,A\r\n", {{"A", "done"}}},
      {"value column missing from header", "doc_key\r\nA,done\r\n", {{"A", ""}}},
      {"key column missing from header", "status\r\ndone\r\n", {}},
      {"stray quotes", "doc_key,status\r\n\"A\"x,do\"ne\r\n", {{"Ax", "do\"ne"}}},
      {"header only", "doc_key,status\r\n", {}},
      {"empty file", "", {}},
      {"hostile text kept as bytes", "doc_key,status\r\n</script>\xff,\"<&'\"\r\n", {{"</script>\xff", "<&'"}}},
  };
  for (const auto& c : cases) {
    write_text(settings.CARD_STATUS_CSV_PATH, c.file);
    EXPECT_EQ(read_card_status(settings), c.expected) << c.name;
  }
}

TEST_F(AnnotationsTest, RewriteMergesRepeatedKeysAndDropsEmptyOnes) {
  // A occurs twice and one row has no key. The next change rewrites the whole file by the reading
  // rules: A keeps its first place with the later value hold, the keyless row goes, and C is added
  // last. The byte-order mark is added too.
  write_text(settings.CARD_STATUS_CSV_PATH, "doc_key,status\r\nA,done\r\n,hold\r\nB,x\r\nA,hold\r\n");
  set_card_status(settings, "C", "done");
  EXPECT_EQ(read_text(settings.CARD_STATUS_CSV_PATH), BOM + "doc_key,status\r\nA,hold\r\nB,x\r\nC,done\r\n");
}

TEST_F(AnnotationsTest, GroupLinks) {
  // Five rows give three links. b.hwp has no group key and the third row has no file name, so both
  // are dropped; a.hwp has an empty part and c.hwp is too short to have one, so both read as 첨부;
  // d.hwp keeps its own part.
  write_text(settings.GROUP_LINKS_CSV_PATH,
             "filename,group_key,part\r\na.hwp,K1,\r\nb.hwp,,본문\r\n,K2,본문\r\nc.hwp,K2\r\nd.hwp,K3,본문\r\n");
  auto links = read_group_links(settings);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].first, "a.hwp");
  EXPECT_EQ(links[0].second.group_key, "K1");
  EXPECT_EQ(links[0].second.part, "첨부");
  EXPECT_EQ(links[1].first, "c.hwp");
  EXPECT_EQ(links[1].second.part, "첨부");
  EXPECT_EQ(links[2].second.part, "본문");

  // An empty group key removes the link, even when a part is given with it.
  set_group_link(settings, "a.hwp", "", "본문");
  // A name with a comma and quotes must be quoted, with its inner quotes doubled. The empty part
  // is stored as 첨부, and the rewrite puts the same default into the row of c.hwp, which had none.
  set_group_link(settings, "e, \"quoted\".hwp", "K4", "");
  EXPECT_EQ(read_text(settings.GROUP_LINKS_CSV_PATH),
            BOM + "filename,group_key,part\r\nc.hwp,K2,첨부\r\nd.hwp,K3,본문\r\n\"e, \"\"quoted\"\".hwp\",K4,첨부\r\n");
}

TEST_F(AnnotationsTest, RemoveGroupLink) {
  EXPECT_FALSE(remove_group_link(settings, "a.hwp"));
  EXPECT_FALSE(std::filesystem::exists(settings.GROUP_LINKS_CSV_PATH)) << "nothing to remove makes no file";
  write_text(settings.GROUP_LINKS_CSV_PATH, "filename,group_key,part\r\na.hwp,K1,본문\r\nb.hwp,K1,\r\n");
  // The result tells whether a link was removed, so an unknown name gives false also when the file
  // exists.
  EXPECT_FALSE(remove_group_link(settings, "c.hwp"));
  EXPECT_TRUE(remove_group_link(settings, "a.hwp"));
  // Removing a.hwp rewrites the row that stays as well: its empty part is now spelled out as 첨부.
  EXPECT_EQ(read_text(settings.GROUP_LINKS_CSV_PATH), BOM + "filename,group_key,part\r\nb.hwp,K1,첨부\r\n");
}

using Corrections = OrderedMap<std::vector<CardDeadline>>;

// One row per deadline of a key, the empty row for "no deadline", each key in
// the place of its first row; the texts come back as they went in.
TEST_F(AnnotationsTest, CardDeadlinesRoundTrip) {
  set_card_deadlines(settings, "한빛초등학교-1782", {{"신청서 제출", "2027. 1. 15.(금) 17:00까지"}, {"", "1월 20일"}});
  // An empty list is a correction in its own right, saying that the key has no deadline. It is
  // stored as a row with only the key, and reads back as a key with an empty list, not as an
  // absent key.
  set_card_deadlines(settings, "__single__7", {});
  // The line feed inside the date stays a bare LF within its quoted field, while rows end in CR
  // LF; changing either into the other would alter the text.
  set_card_deadlines(settings, "__single__9", {{"회신, \"양식\"", "9월 5일\n오후"}});
  EXPECT_EQ(read_text(settings.CARD_DEADLINES_CSV_PATH),
            BOM + "doc_key,label,date\r\n한빛초등학교-1782,신청서 제출,2027. 1. 15.(금) 17:00까지\r\n"
                  "한빛초등학교-1782,,1월 20일\r\n__single__7,,\r\n__single__9,\"회신, \"\"양식\"\"\",\"9월 5일\n오후\"\r\n");
  const Corrections expected = {
      {"한빛초등학교-1782", {{"신청서 제출", "2027. 1. 15.(금) 17:00까지"}, {"", "1월 20일"}}},
      {"__single__7", {}},
      {"__single__9", {{"회신, \"양식\"", "9월 5일\n오후"}}},
  };
  EXPECT_EQ(read_card_deadlines(settings), expected);

  // A new list for a key replaces all its rows in its place.
  set_card_deadlines(settings, "한빛초등학교-1782", {{"보고", "2월 1일"}});
  // Goes from the empty row to two rows, and the key must stay between its neighbours although its
  // number of rows changes.
  set_card_deadlines(settings, "__single__7", {{"제출", "3월 3일"}, {"회신", "3월 4일"}});
  EXPECT_EQ(read_card_deadlines(settings), (Corrections{{"한빛초등학교-1782", {{"보고", "2월 1일"}}},
                                                        {"__single__7", {{"제출", "3월 3일"}, {"회신", "3월 4일"}}},
                                                        {"__single__9", {{"회신, \"양식\"", "9월 5일\n오후"}}}}));
}

TEST_F(AnnotationsTest, CardDeadlinesResetRemovesEveryRowOfTheKey) {
  EXPECT_FALSE(remove_card_deadlines(settings, "K"));
  EXPECT_FALSE(std::filesystem::exists(settings.CARD_DEADLINES_CSV_PATH)) << "nothing to remove makes no file";
  // The rows of K stand on both sides of L, so removing only the first row, or only a run of
  // adjacent rows, would leave one behind.
  write_text(settings.CARD_DEADLINES_CSV_PATH, "doc_key,label,date\r\nK,a,1월 1일\r\nL,,\r\nK,b,1월 2일\r\n");
  EXPECT_FALSE(remove_card_deadlines(settings, "M"));
  EXPECT_TRUE(remove_card_deadlines(settings, "K"));
  EXPECT_EQ(read_text(settings.CARD_DEADLINES_CSV_PATH), BOM + "doc_key,label,date\r\nL,,\r\n");
  // L has only the empty row, yet that counts as a stored correction, so its removal reports true.
  EXPECT_TRUE(remove_card_deadlines(settings, "L"));
  EXPECT_EQ(read_text(settings.CARD_DEADLINES_CSV_PATH), BOM + "doc_key,label,date\r\n");
  EXPECT_TRUE(read_card_deadlines(settings).empty());
}

TEST_F(AnnotationsTest, HandEditedCardDeadlinesReadSanely) {
  // A row counts as a deadline only if it has a date, but a row without one still makes its key
  // present: "A,x" gives A with an empty list. In the case with columns by name the header is
  // date,doc_key, so the row "A,1" means key 1 with date A, and the label is empty because there
  // is no such column.
  static const struct {
    const char* name;
    std::string file;
    Corrections expected;
  } cases[] = {
      {"rows of a key apart keep the key's first place", "doc_key,label,date\r\nA,a,1\r\nB,b,2\r\nA,c,3\r\n",
       {{"A", {{"a", "1"}, {"c", "3"}}}, {"B", {{"b", "2"}}}}},
      {"a row without a date names no deadline", "doc_key,label,date\r\nA,이름만,\r\nA,,\r\nB,x,2\r\n",
       {{"A", {}}, {"B", {{"x", "2"}}}}},
      {"the empty row beside deadlines", "doc_key,label,date\r\nA,,\r\nA,x,1\r\n", {{"A", {{"x", "1"}}}}},
      {"empty key dropped", "doc_key,label,date\r\n,x,1\r\n", {}},
      {"no byte-order mark, columns by name", "date,doc_key\nA,1\n", {{"1", {{"", "A"}}}}},
      {"short row", "doc_key,label,date\r\nA,x\r\n", {{"A", {}}}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    write_text(settings.CARD_DEADLINES_CSV_PATH, c.file);
    EXPECT_EQ(read_card_deadlines(settings), c.expected) << c.name;
  }
}

TEST_F(AnnotationsTest, FirstMemoCreatesTheFile) {
  append_feedback(settings, "첫 메모", "K");
  std::string text = read_text(settings.FEEDBACK_CSV_PATH);
  // The time of writing cannot be known beforehand, so only its form is checked: date, T and time
  // to the second, with no zone. Everything around it must match exactly, line ends included.
  static const common::Regex expected(
      "^\xEF\xBB\xBFtimestamp,doc_key,text\r\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d,K,첫 메모\r\n$");
  EXPECT_TRUE(expected.full_match(text)) << text;
}

TEST_F(AnnotationsTest, MemosReadBackUnchangedAndAppendsAddNoMark) {
  // Holds each thing that could break a row: a comma, quotes, CR LF, a bare LF, and a byte that is
  // not valid UTF-8.
  const std::string hostile = "a, \"quoted\"\r\nnext line\n</script><&'\xff";
  append_feedback(settings, "one");
  append_feedback(settings, hostile, "K,1");
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 2u);
  // A memo row is a list of column and value pairs in header order, so index 0 is the time, 1 the
  // key and 2 the text. A memo added without a key has an empty one.
  EXPECT_EQ(memos[0][1], (std::pair<std::string, std::string>{"doc_key", ""}));
  EXPECT_EQ(memos[1][1].second, "K,1");
  EXPECT_EQ(memos[1][2], (std::pair<std::string, std::string>{"text", hostile}));
  std::string file = read_text(settings.FEEDBACK_CSV_PATH);
  // The search starts at byte 1 to pass over the mark at the start; a second mark would have come
  // from the second append.
  EXPECT_EQ(file.find(BOM, 1), std::string::npos);
}

TEST_F(AnnotationsTest, OldTwoColumnMemoFileIsUpgraded) {
  // The old layout has no doc_key column. Appending a three-field row under this header would put
  // the key in the text column, so the old rows must be rewritten first.
  write_text(settings.FEEDBACK_CSV_PATH,
             "timestamp,text\r\n2026-01-01T09:00:00,first\r\n2026-01-02T09:00:00,\"second, with comma\"\r\n");
  append_feedback(settings, "third", "K");
  std::string file = read_text(settings.FEEDBACK_CSV_PATH);
  // Compares only the start of the file, since the third row carries the current time. The old
  // rows get an empty key in the middle, and the text with a comma is still quoted.
  EXPECT_TRUE(file.starts_with(BOM + "timestamp,doc_key,text\r\n2026-01-01T09:00:00,,first\r\n"
                                     "2026-01-02T09:00:00,,\"second, with comma\"\r\n"))
      << file;
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 3u);
  EXPECT_EQ(memos[2][1].second, "K");
  EXPECT_EQ(memos[2][2].second, "third");
}

TEST_F(AnnotationsTest, AppendAfterAHandEditedLastLine) {
  // The last row has no line end. The append must supply one first, or the new row would run on
  // into the text of this memo.
  write_text(settings.FEEDBACK_CSV_PATH, "timestamp,doc_key,text\r\nT1,K,last memo without line end");
  append_feedback(settings, "new", "K");
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 2u);
  EXPECT_EQ(memos[0][2].second, "last memo without line end");
  EXPECT_EQ(memos[1][2].second, "new");
}

// A write limit stands in for a full disk: the append stops inside the row
// (inside a quoted field and a Korean character). The file must be left as it
// was, or the next memo would be swallowed into the torn field.
TEST_F(AnnotationsTest, FailedMemoAppendLeavesTheFileAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows has no per-process file-size limit to stand in for a full disk";
#else
  append_feedback(settings, "첫 메모", "K");
  const std::string before = read_text(settings.FEEDBACK_CSV_PATH);

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the store can report.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. The new row has
  // 19 bytes of time, ",K," and an opening quote, 23 in all, so 30 more bytes end seven bytes into
  // the quoted text.
  limited.rlim_cur = before.size() + 30;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // EXPECT and not ASSERT: a failed ASSERT would return before the limit and the signal handler
  // are restored, and later tests would run under them.
  EXPECT_THROW(append_feedback(settings, "쉼표, \"따옴표\"가 있는 긴 메모입니다", "K"), std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(read_text(settings.FEEDBACK_CSV_PATH), before);
  // A further memo shows that the file can still be used: two memos are read, not one long torn
  // field.
  append_feedback(settings, "다음 메모", "K");
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 2u);
  EXPECT_EQ(memos[1][2].second, "다음 메모");
#endif
}

TEST_F(AnnotationsTest, EmptyMemoFileGetsItsHeader) {
  // The file exists but has no bytes. Without a header of its own, the memo row would itself be
  // read as the header.
  write_text(settings.FEEDBACK_CSV_PATH, "");
  append_feedback(settings, "memo");
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 1u);
  EXPECT_EQ(memos[0][2].second, "memo");
}

TEST_F(AnnotationsTest, MemoRowsFollowTheFilesOwnHeader) {
  // The columns come from the file's header, not from a fixed list. The row T1 is filled up with
  // empty values, and the fourth field of the other row has no column, so d is dropped.
  write_text(settings.FEEDBACK_CSV_PATH, "timestamp,text,extra\r\nT1\r\nT2,b,c,d\r\n");
  auto memos = read_feedback(settings);
  ASSERT_EQ(memos.size(), 2u);
  EXPECT_EQ(memos[0], (MemoRow{{"timestamp", "T1"}, {"text", ""}, {"extra", ""}}));
  EXPECT_EQ(memos[1], (MemoRow{{"timestamp", "T2"}, {"text", "b"}, {"extra", "c"}}));
}

TEST_F(AnnotationsTest, ScheduleExport) {
  write_schedule_csv(settings, {});
  EXPECT_EQ(read_text(settings.SCHEDULE_CSV_PATH), BOM + "date,organization,filename,deadline_text,group_key\r\n");
  // The export replaces the file: the expected text has one header and only the rows of this call.
  write_schedule_csv(settings, {{"2026-09-05", "교육청", "a,b.hwp", "제출: 9월 5일", "K"}, {"", "", "c.hwp", "미정", ""}});
  EXPECT_EQ(read_text(settings.SCHEDULE_CSV_PATH),
            BOM + "date,organization,filename,deadline_text,group_key\r\n"
                  "2026-09-05,교육청,\"a,b.hwp\",제출: 9월 5일,K\r\n,,c.hwp,미정,\r\n");
}

// A cell that a spreadsheet program would run as a formula is written as text;
// the memos and marks, which are read back, stay exactly as given.
TEST_F(AnnotationsTest, ScheduleExportDefusesFormulaCells) {
  // An apostrophe is put before a cell that begins with =, +, - or @, inside the quotes where the
  // cell needs them. In the second row such characters come later in the cell, as in a=b, and
  // nothing is added.
  write_schedule_csv(settings, {{"", "=HYPERLINK(\"http://x\")", "+1.hwp", "-5", "@SUM(A1)"},
                                {"2026-09-05", "a=b", "교육청-1.hwp", "제출: 9월 5일", "한빛초-1782"}});
  EXPECT_EQ(read_text(settings.SCHEDULE_CSV_PATH),
            BOM + "date,organization,filename,deadline_text,group_key\r\n"
                  ",\"'=HYPERLINK(\"\"http://x\"\")\",'+1.hwp,'-5,'@SUM(A1)\r\n"
                  "2026-09-05,a=b,교육청-1.hwp,제출: 9월 5일,한빛초-1782\r\n");
  append_feedback(settings, "=1+1", "=K");
  set_card_status(settings, "=K", "done");
  EXPECT_EQ(read_feedback(settings)[0][2].second, "=1+1");
  EXPECT_EQ(read_card_status(settings), (Map{{"=K", "done"}}));
}

TEST_F(AnnotationsTest, FailuresReachTheCaller) {
  std::filesystem::create_directories(settings.CARD_STATUS_CSV_PATH);  // a directory where the file belongs
  // Only a missing file reads as empty. One that exists but cannot be read must raise an error, or
  // a later change could start from an empty map and lose the marks.
  EXPECT_THROW(read_card_status(settings), std::exception);
  EXPECT_THROW(set_card_status(settings, "K", "done"), std::exception);
  std::filesystem::create_directories(settings.SCHEDULE_CSV_PATH);
  EXPECT_THROW(write_schedule_csv(settings, {}), std::exception);
}

TEST_F(AnnotationsTest, DeletingDocumentsKeepsTheirAnnotations) {
  for (const char* name : {"a.hwp", "b.hwp", "a.hwp"}) record_document(settings.DB_PATH, {name, "ok", {}, {}, {}, {}, {}});
  set_card_status(settings, "__single__1", "done");
  append_feedback(settings, "memo", "__single__1");
  // The result counts rows, not names: a.hwp was recorded twice, so one name gives 2.
  EXPECT_EQ(delete_documents(settings, {"a.hwp"}), 2);
  EXPECT_EQ(delete_documents(settings, {}), 0);
  EXPECT_EQ(list_documents(settings.DB_PATH).size(), 1u);
  EXPECT_EQ(read_card_status(settings).size(), 1u);
  EXPECT_EQ(read_feedback(settings).size(), 1u);
}

TEST_F(AnnotationsTest, SimultaneousChangesAreAllKept) {
  constexpr int THREADS = 8;
  constexpr int EACH = 15;
  std::atomic<bool> writing{true};
  // Readers count bad values here while the writers run, and the count is checked after all
  // threads are joined. It is atomic because both readers may add to it.
  std::atomic<int> bad_reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (writing) {
        // Every read must see a whole file: every value it holds is complete.
        for (const auto& [key, value] : read_card_status(settings)) {
          if (value != "done") ++bad_reads;
        }
        for (const auto& memo : read_feedback(settings)) {
          if (memo.size() != 3 || !memo[2].second.starts_with("memo ")) ++bad_reads;
        }
      }
    });
  }
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference, which holds because all threads are joined before these locals end.
    writers.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        // Each id, such as 3-7, is used once, so a lost change shows up as a missing key. The text
        // spans two lines and has quotes, so a read of a half-written row would not parse into a
        // whole memo.
        append_feedback(settings, "memo " + id + ",\r\n\"line\"", "K" + id);
        set_card_status(settings, "K" + id, "done");
        set_group_link(settings, "f" + id + ".hwp", "G", "");
        set_card_deadlines(settings, "K" + id, {{"제출", id}});
      }
    });
  }
  for (auto& w : writers) w.join();
  // Cleared only after all writers are joined, so the readers keep reading during the whole time
  // of writing.
  writing = false;
  for (auto& r : readers) r.join();

  EXPECT_EQ(bad_reads, 0);
  std::set<std::string> memo_keys;
  for (const auto& memo : read_feedback(settings)) memo_keys.insert(memo[1].second);
  // 8 threads with 15 rounds each make 120. The number of distinct keys shows that no memo was
  // lost, and the number of rows below that none was written twice.
  EXPECT_EQ(memo_keys.size(), static_cast<std::size_t>(THREADS * EACH));
  EXPECT_EQ(read_feedback(settings).size(), static_cast<std::size_t>(THREADS * EACH));
  EXPECT_EQ(read_card_status(settings).size(), static_cast<std::size_t>(THREADS * EACH));
  EXPECT_EQ(read_group_links(settings).size(), static_cast<std::size_t>(THREADS * EACH));
  EXPECT_EQ(read_card_deadlines(settings).size(), static_cast<std::size_t>(THREADS * EACH));
  // No temporary file is left beside the annotation files and their lock files.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "state")) {
    names.insert(platform::path_to_utf8(entry.path().filename()));
  }
  // The lock files are expected to stay. The set is exact, so a temporary file left by any of the
  // rewrites would fail the test.
  EXPECT_EQ(names, (std::set<std::string>{"card_deadlines.csv", "card_deadlines.csv.lock", "card_status.csv",
                                          "card_status.csv.lock", "feedback.csv", "feedback.csv.lock",
                                          "group_links.csv", "group_links.csv.lock"}));
}

}  // namespace
}  // namespace dashboard::store
