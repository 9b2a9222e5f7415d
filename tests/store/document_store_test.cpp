// The document database: schema on new and older files, the writers and
// readers, and the fingerprint's response to additions, updates and deletions.
#include "store/document_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <thread>

#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::store {
namespace {

// Gives each test a database path in a temporary directory. The "state" directory does not exist
// yet, so first use has to create it. The raw helpers go straight to SQLite, so that a test can
// damage or inspect the file without the store's own opening steps.
class StoreTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::filesystem::path db = dir / "state" / "dashboard.db";

  // Runs raw SQL on the file, outside the store, as another program would.
  void raw_exec(const std::string& sql) {
    // sqlite3_exec runs several statements separated by semicolons and stops at the first that
    // fails. A failed ASSERT here leaves only this helper, not the calling test.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(platform::path_to_utf8(db).c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // The message is allocated by SQLite and must be freed by it; freeing a null pointer does
    // nothing.
    sqlite3_free(err);
    sqlite3_close(h);
  }
  long long raw_count(const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(platform::path_to_utf8(db).c_str(), &h);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr);
    // -1 stands for no row or a failed statement, so it cannot be mistaken for a count of 0. The
    // index checks that select a rowid rely on this when nothing matches.
    long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return n;
  }
};

TEST_F(StoreTest, FirstUseCreatesDirectoryAndEmptyReadings) {
  // The fingerprint is the number of rows, a colon and the latest processed_at, which is empty for
  // an empty table. This call is also the first use, the one that must create the directory and
  // the file.
  EXPECT_EQ(status_fingerprint(db), "0:");
  EXPECT_TRUE(std::filesystem::exists(db));
  EXPECT_EQ(counts(db), (std::map<std::string, long long>{{"total", 0}}));
  EXPECT_TRUE(list_documents(db).empty());
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'documents_fts_%'"), 3);
}

TEST_F(StoreTest, OlderSevenColumnFileGainsColumnsAndAnIndexOfItsRows) {
  // SQLite creates a missing file but not its directory, and here the raw helper comes before the
  // store.
  std::filesystem::create_directories(db.parent_path());
  raw_exec(
      "CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL, processed_at TEXT NOT "
      "NULL, status TEXT NOT NULL, summary TEXT, converted_path TEXT, backup_path TEXT);"
      "INSERT INTO documents (filename, processed_at, status, summary) VALUES "
      "('가정통신문.hwp', '2026-09-01T10:00:00', 'ok', '현장체험학습 안내'),"
      "('old.hwp', '2026-09-02T10:00:00', 'blocked', NULL);");
  auto rows = list_documents(db);
  ASSERT_EQ(rows.size(), 2u);
  // old.hwp was processed a day later, so it comes first.
  EXPECT_EQ(rows[0].filename, "old.hwp");
  EXPECT_FALSE(rows[0].detail.has_value());
  EXPECT_FALSE(rows[0].fields_json.has_value());
  // The old table has seven columns; detail and fields_json make nine, and both are absent in the
  // old rows read above.
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM pragma_table_info('documents')"), 9);
  // The row was there before the index, so finding it shows that the index was filled from the
  // table. The searched word stands inside 현장체험학습, so the index must also match within a word.
  EXPECT_EQ(raw_count("SELECT rowid FROM documents_fts WHERE documents_fts MATCH '\"체험학습\"'"), 1);
  // A second connection neither rebuilds nor fails on the existing columns.
  EXPECT_EQ(status_fingerprint(db), "2:2026-09-02T10:00:00");
  // It has a revision too, which its first update in place starts counting.
  EXPECT_EQ(read_freshness(db).revision, 0);
  EXPECT_EQ(update_analysis(db, "old.hwp", "ok", std::string("다시 요약"), std::nullopt), 1);
  EXPECT_EQ(read_freshness(db).revision, 1);
}

// A file that holds every object of the schema skips the schema steps; one
// that lacks any of them must get it back on its next connection, whichever
// it is, and an index made anew must hold the rows already there.
TEST_F(StoreTest, AFileMissingAnyObjectOfTheSchemaGetsItBack) {
  // Each case is SQL that takes something out of a complete file. The last one drops the triggers
  // and the index before the column, because SQLite refuses to drop a column that a trigger still
  // uses.
  static const struct {
    const char* name;
    const char* damage;
  } cases[] = {
      {"insert trigger", "DROP TRIGGER documents_fts_ai"},
      {"delete trigger", "DROP TRIGGER documents_fts_ad"},
      {"update trigger", "DROP TRIGGER documents_fts_au"},
      {"index table", "DROP TABLE documents_fts"},
      {"index table and triggers", "DROP TABLE documents_fts; DROP TRIGGER documents_fts_ai"},
      {"revision trigger", "DROP TRIGGER documents_revision_au"},
      {"revision table", "DROP TABLE documents_revision"},
      {"column fields_json",
       "DROP TRIGGER documents_fts_ai; DROP TRIGGER documents_fts_ad; DROP TRIGGER documents_fts_au; "
       "DROP TRIGGER documents_revision_au; DROP TABLE documents_fts; ALTER TABLE documents DROP COLUMN fields_json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a new file, so that damage from the case before cannot carry over and
    // the recorded row has id 1.
    std::filesystem::remove_all(db.parent_path());
    record_document(db, {"체험학습 안내.hwp", "ok", std::string("현장체험학습 안내")});
    raw_exec(c.damage);
    // This call is the next connection through the store, the one that must repair the schema. The
    // raw checks below do not repair anything, so they have to come after it.
    EXPECT_EQ(status_fingerprint(db).substr(0, 2), "1:");
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM pragma_table_info('documents')"), 9);
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'documents_fts_%'"), 3);
    EXPECT_EQ(raw_count("SELECT rowid FROM documents_fts WHERE documents_fts MATCH '\"체험학습\"'"), 1);
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('documents_revision', "
                        "'documents_revision_au')"), 2);
    // The restored triggers keep the index and the revision in step with later writes.
    record_document(db, {"b.hwp", "ok", std::string("방과후학교 운영")});
    EXPECT_EQ(raw_count("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH '\"방과후학교\"'"), 1);
    // Only the difference is checked, since a case that drops the revision table loses the count
    // it held.
    const long long before = read_freshness(db).revision;
    EXPECT_EQ(update_fields(db, "b.hwp", "{}"), 1);
    EXPECT_EQ(read_freshness(db).revision, before + 1);
  }
}

TEST_F(StoreTest, RecordingTheSameFileTwiceKeepsBothAndUpdatesTouchTheNewest) {
  NewDocument doc{"a.hwp", "ok"};
  doc.summary = "first";
  doc.detail = "본문";
  record_document(db, doc);
  doc.summary = "second";
  record_document(db, doc);
  // Two rows have this name, and an update by name changes only the newest, so the result is 1 and
  // not 2.
  EXPECT_EQ(update_fields(db, "a.hwp", "{\"x\": 1}"), 1);
  // The absent last argument clears the fields set just before, while the omitted detail leaves
  // the stored text alone.
  EXPECT_EQ(update_analysis(db, "a.hwp", "ai_failed", std::string("changed"), std::nullopt), 1);
  auto rows = list_documents(db);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_GT(rows[0].id, rows[1].id);
  EXPECT_EQ(rows[0].status, "ai_failed");
  EXPECT_EQ(rows[0].summary, "changed");
  EXPECT_FALSE(rows[0].fields_json.has_value()) << "update_analysis sets fields_json, absent included";
  EXPECT_EQ(rows[0].detail, "본문") << "absent detail keeps the stored one";
  EXPECT_EQ(rows[1].summary, "first");
  EXPECT_EQ(rows[1].status, "ok");

  // An empty detail is not an absent one: it replaces the stored text with an empty text.
  EXPECT_EQ(update_analysis(db, "a.hwp", "ok", std::nullopt, std::string("{}"), std::string("")), 1);
  EXPECT_EQ(list_documents(db)[0].detail, "");
  // The result is the number of rows matched, so an unknown name gives 0 and not an error.
  EXPECT_EQ(update_fields(db, "missing.hwp", "{}"), 0);
  EXPECT_EQ(update_analysis(db, "missing.hwp", "ok", std::nullopt, std::nullopt), 0);
}

// Two processings of one file name: each deferred update reaches its own row,
// the older one included, by its backup path.
TEST_F(StoreTest, UpdatesOfAProcessingReachItsOwnRowByItsBackupPath) {
  NewDocument first;
  first.filename = "a.hwp";
  first.status = "analyzing";
  first.backup_path = "/state/originals/2026-09/a.111111111111.hwp";
  record_document(db, first);
  // Same name and status, other backup path: only the path tells the two processings apart.
  NewDocument second = first;
  second.backup_path = "/state/originals/2026-09/a.222222222222.hwp";
  record_document(db, second);
  auto processing = [](const char* filename, const char* status, std::optional<std::string> backup) {
    NewDocument doc;
    doc.filename = filename;
    doc.status = status;
    doc.backup_path = std::move(backup);
    return doc;
  };
  record_document(db, processing("b.hwp", "disabled", "/s/b.hwp"));
  record_document(db, processing("c.hwp", "blocked", "/s/c.hwp"));
  record_document(db, processing("d.hwp", "disabled", std::nullopt));  // another watcher's row

  // Must reach the older row, although an update by name would pick the newer one.
  EXPECT_EQ(update_analysis_of_processing(db, *first.backup_path, "ok", std::string("요약"), std::string("{\"k\": 1}")), 1);
  EXPECT_EQ(update_fields_of_processing(db, "/s/b.hwp", "{\"kind\": \"공문\"}"), 1);
  EXPECT_EQ(update_analysis_of_processing(db, "/nowhere", "ok", std::nullopt, std::nullopt), 0);
  // An empty path matches no row, and in particular not one that was stored without a backup path.
  EXPECT_EQ(update_analysis_of_processing(db, "", "ok", std::nullopt, std::nullopt), 0);
  auto rows = list_documents(db);
  // Searches the rows read above, so it sees the state after all the updates. An unknown path
  // gives an empty row, which makes the comparison fail instead of reading out of range.
  auto row_of = [&](const std::string& backup) {
    for (const auto& r : rows) {
      if (r.backup_path == backup) return r;
    }
    return DocumentRow{};
  };
  EXPECT_EQ(row_of(*first.backup_path).status, "ok");
  EXPECT_EQ(row_of(*first.backup_path).summary, "요약");
  EXPECT_EQ(row_of(*second.backup_path).status, "analyzing") << "the newer row of the name is untouched";
  EXPECT_EQ(row_of("/s/b.hwp").fields_json, "{\"kind\": \"공문\"}");
  EXPECT_EQ(row_of("/s/b.hwp").status, "disabled");

  // Five rows were recorded. The first is now ok, c.hwp is blocked and d.hwp has no backup path,
  // which leaves b.hwp and the second a.hwp. They come newest first.
  auto pending = list_processings(db, {"analyzing", "disabled"});
  ASSERT_EQ(pending.size(), 2u) << "rows without a backup path, and other statuses, are left out";
  EXPECT_EQ(pending[0].filename, "b.hwp");
  EXPECT_EQ(pending[1].backup_path, *second.backup_path);
  EXPECT_EQ(pending[1].status, "analyzing");
  // An empty list of statuses selects nothing; it does not mean every status.
  EXPECT_TRUE(list_processings(db, {}).empty());
}

TEST_F(StoreTest, FingerprintChangesWithRowsNotWithUpdates) {
  record_document(db, {"a.hwp", "ok"});
  std::string before = status_fingerprint(db);
  // rfind with position 0 can only match at the start, so this is a test for the prefix: one row.
  EXPECT_EQ(before.rfind("1:", 0), 0u);
  update_analysis(db, "a.hwp", "blocked", std::string("s"), std::nullopt, std::string("d"));
  EXPECT_EQ(status_fingerprint(db), before);
  record_document(db, {"b.hwp", "ok"});
  std::string two = status_fingerprint(db);
  EXPECT_NE(two, before);
  // Both rows may carry the same second, so the latest time alone might not change; the count goes
  // from 2 to 1 and changes the fingerprint in any case.
  delete_by_filenames(db, {"a.hwp"});
  EXPECT_NE(status_fingerprint(db), two);
}

// The revision counts every update that changes a row in place, whichever
// writer makes it (another program's plain SQL included), and nothing else:
// not an addition, a deletion, an update that matches no row, or one that
// writes what the row already holds. It is read with the fingerprint, which
// none of the updates changes.
TEST_F(StoreTest, RevisionCountsTheUpdatesThatChangeARow) {
  EXPECT_EQ(read_freshness(db).revision, 0);
  NewDocument doc;
  doc.filename = "a.hwp";
  doc.status = "analyzing";
  doc.summary = "규칙으로 읽은 요약";
  doc.backup_path = "/state/originals/a.hwp";
  record_document(db, doc);
  doc.filename = "b.hwp";
  // b.hwp gets no backup path, so the updates of a processing below can only reach a.hwp.
  doc.backup_path.reset();
  record_document(db, doc);
  const std::string fingerprint = read_freshness(db).fingerprint;
  EXPECT_EQ(fingerprint, status_fingerprint(db));
  EXPECT_EQ(read_freshness(db).revision, 0) << "additions do not count";

  // changed is what the writer returns and bump is how far the revision moves. They differ where
  // an update writes the same fields again: the row is matched, giving 1, but nothing changes,
  // giving 0. The cases run in order and build on each other: "detail only" repeats the status,
  // summary and fields left by the cases before it, so only the text differs.
  const struct {
    const char* name;
    std::function<int()> update;
    int changed;
    long long bump;
  } cases[] = {
      {"fields", [&] { return update_fields(db, "a.hwp", "{\"kind\": \"공문\"}"); }, 1, 1},
      {"the same fields again", [&] { return update_fields(db, "a.hwp", "{\"kind\": \"공문\"}"); }, 1, 0},
      {"a re-analysis",
       [&] { return update_analysis(db, "a.hwp", "ai_failed", std::string("규칙으로 읽은 요약"), std::string("{}")); }, 1, 1},
      {"status of a processing", [&] { return update_status_of_processing(db, "/state/originals/a.hwp", "analyzing"); }, 1, 1},
      {"analysis of a processing",
       [&] {
         return update_analysis_of_processing(db, "/state/originals/a.hwp", "ok", std::string("AI 요약"), std::string("{}"));
       },
       1, 1},
      {"fields of a processing",
       [&] { return update_fields_of_processing(db, "/state/originals/a.hwp", "{\"deadlines\": []}"); }, 1, 1},
      {"detail only", [&] { return update_analysis(db, "a.hwp", "ok", std::string("AI 요약"), std::string("{\"deadlines\": []}"), std::string("본문")); }, 1, 1},
      {"no row of the name", [&] { return update_fields(db, "missing.hwp", "{}"); }, 0, 0},
      {"another program's SQL", [&] {
         raw_exec("UPDATE documents SET summary = '다른 요약' WHERE filename = 'b.hwp'");
         // raw_exec returns no row count, so the expected 1 is given here by hand.
         return 1;
       }, 1, 1},
      {"a deletion", [&] { return delete_by_filenames(db, {"b.hwp"}); }, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long long before = read_freshness(db).revision;
    EXPECT_EQ(c.update(), c.changed);
    EXPECT_EQ(read_freshness(db).revision, before + c.bump);
  }
  // The bumps add up to 7: the ten cases without the repeated fields, the unknown name and the
  // deletion. read_page_rows must report the same number.
  EXPECT_EQ(read_freshness(db).revision, 7);
  EXPECT_EQ(read_page_rows(db).revision, 7);
}

TEST_F(StoreTest, DeletionRemovesEveryRowOfEachNameAndItsIndexEntries) {
  EXPECT_EQ(delete_by_filenames(db, {}), 0);
  EXPECT_FALSE(std::filesystem::exists(db)) << "an empty list must not open the database";
  for (int i = 0; i < 3; ++i) record_document(db, {"three.hwp", "ok", std::string("체험학습")});
  record_document(db, {"keep.hwp", "ok"});
  // The second name is SQL text. It must be compared as a plain name that matches nothing, and the
  // table must still be there for the calls below.
  EXPECT_EQ(delete_by_filenames(db, {"nothing.hwp", "'; DROP TABLE documents; --"}), 0);
  EXPECT_EQ(delete_by_filenames(db, {"three.hwp"}), 3);
  // The index is a separate table, so its entries go only if the delete trigger removes them along
  // with the rows.
  EXPECT_EQ(raw_count("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH '\"체험학습\"'"), 0);
  auto rows = list_documents(db);
  ASSERT_EQ(rows.size(), 1u);
  // The first three rows had ids 1 to 3, so this one has 4. Once it is deleted the table is empty,
  // and a plain integer key in SQLite would start again at 1; the new row must get a higher id
  // than 4.
  long long highest = rows[0].id;
  delete_by_filenames(db, {"keep.hwp"});
  record_document(db, {"new.hwp", "ok"});
  EXPECT_GT(list_documents(db)[0].id, highest) << "ids of deleted rows are never used again";
}

TEST_F(StoreTest, CountsHoldEveryStatusTextAndTheTotal) {
  // A status that STATUS_LABELS does not list, such as weird, is counted under its own text, and
  // the total 2 + 1 + 1 = 4 includes it.
  for (const char* s : {"ok", "ok", "blocked", "weird"}) record_document(db, {"f.hwp", s});
  EXPECT_EQ(counts(db), (std::map<std::string, long long>{{"ok", 2}, {"blocked", 1}, {"weird", 1}, {"total", 4}}));
}

TEST_F(StoreTest, RegisteredPathsCompareByteForByte) {
  NewDocument doc{"a.hwp", "ok"};
  doc.converted_path = "C:\\papyrn\\out\\a.pdf";
  doc.backup_path = "/srv/backup/a.hwp";
  record_document(db, doc);
  // Either path of a row counts as registered, but only byte for byte. A different letter case,
  // forward slashes or a trailing space do not match, and "%" would match every path if the
  // comparison used LIKE.
  struct Case {
    std::string path;
    bool registered;
  } cases[] = {
      {"C:\\papyrn\\out\\a.pdf", true}, {"/srv/backup/a.hwp", true},  {"c:\\papyrn\\out\\a.pdf", false},
      {"C:/papyrn/out/a.pdf", false},   {"/srv/backup/a.hwp ", false}, {"%", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_registered_path(db, c.path), c.registered) << c.path;
  // An empty path must be answered without opening the database, which would create the directory.
  std::filesystem::path other = dir / "never" / "db";
  EXPECT_FALSE(is_registered_path(other, ""));
  EXPECT_FALSE(std::filesystem::exists(other.parent_path()));
}

TEST_F(StoreTest, ListIsNewestFirstAndLimited) {
  std::filesystem::create_directories(db.parent_path());
  // Called for its effect: it creates the file and the schema, so that the raw INSERT finds its
  // table.
  status_fingerprint(db);
  // The ids follow the order of insertion, old 1, new 2, mid 3. Ordering by id would put mid
  // first, so the expected result needs the order by time.
  raw_exec(
      "INSERT INTO documents (filename, processed_at, status) VALUES ('old', '2026-01-01T00:00:00', 'ok'),"
      "('new', '2026-09-01T00:00:00', 'ok'), ('mid', '2026-05-01T00:00:00', 'ok')");
  auto rows = list_documents(db, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].filename, "new");
  EXPECT_EQ(rows[1].filename, "mid");
}

// Rows recorded in the same second tie on processed_at: the higher id comes
// first, also where the limit cuts through the tied rows.
TEST_F(StoreTest, RowsOfTheSameSecondComeHighestIdFirst) {
  std::filesystem::create_directories(db.parent_path());
  status_fingerprint(db);
  // The ids are t1 1, t2 2, newest 3, t3 4, old 5 and t4 6. A limit of 3 takes newest and then two
  // of the four tied rows, which must be t4 and t3.
  raw_exec(
      "INSERT INTO documents (filename, processed_at, status) VALUES ('t1', '2026-09-01T00:00:00', 'ok'),"
      "('t2', '2026-09-01T00:00:00', 'ok'), ('newest', '2026-09-02T00:00:00', 'ok'), "
      "('t3', '2026-09-01T00:00:00', 'ok'), ('old', '2026-08-01T00:00:00', 'ok'), ('t4', '2026-09-01T00:00:00', 'ok')");
  auto names = [](const std::vector<DocumentRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.filename);
    return out;
  };
  EXPECT_EQ(names(list_documents(db, 3)), (std::vector<std::string>{"newest", "t4", "t3"}));
  EXPECT_EQ(names(list_documents(db)), (std::vector<std::string>{"newest", "t4", "t3", "t2", "t1", "old"}));
  // A limit of 0 means no rows, not no limit.
  EXPECT_TRUE(list_documents(db, 0).empty());
  // The names alone come in the same order, cut at the same place.
  for (int limit : {3, 300, 0}) {
    std::vector<std::pair<long long, std::string>> full, alone;
    for (const auto& r : list_documents(db, limit)) full.emplace_back(r.id, r.filename);
    for (const auto& n : list_document_names(db, limit)) alone.emplace_back(n.id, n.filename);
    EXPECT_EQ(alone, full) << limit;
  }
}

// The page's one walk over the table gives what the separate reads give (the
// ids in the order of SQLite's own ORDER BY, the counts of its GROUP BY, the
// fingerprint of its COUNT and MAX), wherever the limit cuts: through tied
// times, around a time stored as a BLOB (which sorts after every text), and
// with a status stored once as text and once as a BLOB of the same bytes.
TEST_F(StoreTest, PageRowsAgreeWithTheSeparateReads) {
  std::filesystem::create_directories(db.parent_path());
  PageRows empty = read_page_rows(db);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.counts, (std::map<std::string, long long>{{"total", 0}}));
  EXPECT_EQ(empty.fingerprint, "0:");
  // The full order is blob, newest text, longer, t4, t3, t2, t1, old. The time of longer has a Z
  // at the end and so sorts just after the tied times that it begins with.
  raw_exec(
      "INSERT INTO documents (filename, processed_at, status) VALUES ('t1', '2026-09-01T00:00:00', 'ok'),"
      "('blob', CAST('2026-01-01T00:00:00' AS BLOB), 'ok'), ('t2', '2026-09-01T00:00:00', 'blocked'),"
      "('newest text', '2026-09-02T00:00:00', CAST('ok' AS BLOB)), ('t3', '2026-09-01T00:00:00', 'weird'),"
      "('old', '2026-08-01T00:00:00', 'ok'), ('t4', '2026-09-01T00:00:00', ''), ('longer', '2026-09-01T00:00:00Z', 'ok')");
  // With 4 and 5 the cut falls among the four tied rows, at places 4 to 7; 8 takes exactly all
  // rows, 300 is more than there are, and -1 is SQLite's way to say no limit.
  for (int limit : {0, 1, 2, 4, 5, 8, 300, -1}) {
    PageRows page = read_page_rows(db, limit);
    std::vector<std::pair<long long, std::string>> walked, sorted;
    for (const auto& r : page.rows) walked.emplace_back(r.id, r.filename);
    for (const auto& n : list_document_names(db, limit)) sorted.emplace_back(n.id, n.filename);
    EXPECT_EQ(walked, sorted) << limit;
    // The counts and the fingerprint cover the whole table whatever the limit, so with limit 0 the
    // walk must still visit every row.
    EXPECT_EQ(page.counts, counts(db)) << limit;
    EXPECT_EQ(page.fingerprint, status_fingerprint(db)) << limit;
  }
  EXPECT_EQ(read_page_rows(db, 1).rows.at(0).filename, "blob");
  // t1, blob, old and longer have the status as text and newest text has it as a BLOB, which makes
  // 5 under one key.
  EXPECT_EQ(read_page_rows(db).counts.at("ok"), 5);
}

TEST_F(StoreTest, InvalidBytesAndOddTypesComeBackAsStored) {
  // The two leading bytes are not valid UTF-8. They must be neither replaced nor refused, in the
  // name or in the summary.
  std::string bad = "\xff\xfe<script>";
  record_document(db, {bad, "ok", bad});
  auto rows = list_documents(db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].filename, bad);
  EXPECT_EQ(rows[0].summary, bad);
  // A value written as a number by another program must be readable as its text instead of failing
  // the whole list.
  raw_exec("UPDATE documents SET summary = 42");
  EXPECT_EQ(list_documents(db)[0].summary, "42");
}

TEST_F(StoreTest, DetailIsReadByIdAsStored) {
  NewDocument with_text;
  with_text.filename = "a.hwp";
  with_text.status = "ok";
  with_text.detail = "본문 \xff 첫 줄\n둘째 줄";
  record_document(db, with_text);
  NewDocument without_text = with_text;
  without_text.detail.reset();
  record_document(db, without_text);
  // The list is newest first, so its last row is the one recorded first, and the row without a
  // text has the next id.
  const long long a = list_documents(db).back().id;
  // A row without a text (a + 1) and an id with no row (a + 2, 0 and -1) both give an absent
  // detail, so a caller cannot tell them apart by the result.
  struct Case {
    long long id;
    std::optional<std::string> detail;
  } cases[] = {{a, with_text.detail}, {a + 1, std::nullopt}, {a + 2, std::nullopt}, {0, std::nullopt},
               {-1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(document_detail(db, c.id), c.detail) << c.id;
}

TEST(StatusLabels, TableOrderAndTheAnalysisInProgress) {
  std::vector<std::string> statuses;
  for (const auto& [status, label] : STATUS_LABELS) statuses.push_back(status);
  EXPECT_EQ(statuses, (std::vector<std::string>{"ok", "blocked", "ai_failed", "extract_failed", "no_text", "disabled",
                                                "analyzing"}));
  EXPECT_EQ(STATUS_LABELS.back().second, "요약 중");
}

TEST_F(StoreTest, FileThatIsNotADatabaseFailsEveryOperation) {
  // SQLite does not read the header when it opens a file, so the error appears only at the first
  // statement. Every operation must pass it on, reads included, instead of showing an empty list.
  testing::write_text(db, std::string(2048, 'x'));
  EXPECT_THROW(list_documents(db), std::runtime_error);
  EXPECT_THROW(status_fingerprint(db), std::runtime_error);
  EXPECT_THROW(record_document(db, {"a", "ok"}), std::runtime_error);
}

TEST_F(StoreTest, LockedDatabaseFailsAfterTheBusyWaitWithNothingWritten) {
  // Recorded before the lock is taken, so that the schema is complete and the failure below comes
  // from the lock alone.
  record_document(db, {"a.hwp", "ok"});
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(platform::path_to_utf8(db).c_str(), &h), SQLITE_OK);
  // A second connection holds the file exclusively, so the store can neither read nor write until
  // the ROLLBACK.
  ASSERT_EQ(sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(record_document(db, {"b.hwp", "ok"}), std::runtime_error);
  // Only a lower limit is checked: the store must wait for a busy file before it gives up, and a
  // slow machine may take longer. The test therefore runs for at least nine seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  // The lock has to go before list_documents below, which could not read the file either.
  sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(h);
  EXPECT_EQ(list_documents(db).size(), 1u);
}

}  // namespace
}  // namespace dashboard::store
