// Connection scope and schema. The schema only grows: an older file gets the two
// added columns, the revision counter and its trigger, and a file without the
// full-text index gets it filled from all existing rows in the same transaction
// as the operation.
#include "store/connection.hpp"

#include <sqlite3.h>

#include "platform/paths.hpp"

namespace dashboard::store::detail {
namespace {

bool has_column(SQLite::Database& db, const char* column) {
  return sqlite3_table_column_metadata(db.getHandle(), nullptr, "documents", column, nullptr, nullptr, nullptr,
                                       nullptr, nullptr) == SQLITE_OK;
}

void add_column(SQLite::Database& db, const char* column, const char* definition) {
  // The addition fails harmlessly once the column exists; checking first keeps
  // an ordinary read from asking for a write lock.
  if (has_column(db, column)) return;
  try {
    db.exec(std::string("ALTER TABLE documents ADD COLUMN ") + definition);
  } catch (const SQLite::Exception&) {
  }
}

void apply_schema(SQLite::Database& db, bool& needs_rebuild) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS documents ("
      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "filename TEXT NOT NULL, "
      "processed_at TEXT NOT NULL, "
      "status TEXT NOT NULL, "
      "summary TEXT, "
      "converted_path TEXT, "
      "backup_path TEXT)");
  add_column(db, "detail", "detail TEXT");
  add_column(db, "fields_json", "fields_json TEXT");
  bool has_revision_table = false;
  bool has_revision_trigger = false;
  {
    // One look at the catalogue for what only some files lack, so that a file
    // holding all of it is spared two more statements on every connection.
    SQLite::Statement q(db,
                        "SELECT type, name FROM sqlite_master WHERE name IN "
                        "('documents_fts', 'documents_revision', 'documents_revision_au')");
    needs_rebuild = true;
    while (q.executeStep()) {
      const std::string type = q.getColumn(0).getString();
      const std::string name = q.getColumn(1).getString();
      if (type == "table" && name == "documents_fts") needs_rebuild = false;
      if (type == "table" && name == "documents_revision") has_revision_table = true;
      if (type == "trigger" && name == "documents_revision_au") has_revision_trigger = true;
    }
  }
  db.exec(
      "CREATE VIRTUAL TABLE IF NOT EXISTS documents_fts USING fts5("
      "filename, summary, detail, content='documents', content_rowid='id', tokenize='trigram')");
  db.exec(
      "CREATE TRIGGER IF NOT EXISTS documents_fts_ai AFTER INSERT ON documents BEGIN "
      "INSERT INTO documents_fts(rowid, filename, summary, detail) "
      "VALUES (new.id, new.filename, new.summary, new.detail); END");
  db.exec(
      "CREATE TRIGGER IF NOT EXISTS documents_fts_ad AFTER DELETE ON documents BEGIN "
      "INSERT INTO documents_fts(documents_fts, rowid, filename, summary, detail) "
      "VALUES ('delete', old.id, old.filename, old.summary, old.detail); END");
  db.exec(
      "CREATE TRIGGER IF NOT EXISTS documents_fts_au AFTER UPDATE ON documents BEGIN "
      "INSERT INTO documents_fts(documents_fts, rowid, filename, summary, detail) "
      "VALUES ('delete', old.id, old.filename, old.summary, old.detail); "
      "INSERT INTO documents_fts(rowid, filename, summary, detail) "
      "VALUES (new.id, new.filename, new.summary, new.detail); END");
  // The revision counts the changes of rows in place (a re-analysis, a status
  // set later), which the fingerprint of count and newest time never sees. It
  // lives in the file, so every program that updates a row bumps it, whatever
  // code it runs. An update that leaves the row as it was changes nothing the
  // page shows and leaves the count alone.
  if (!has_revision_table) {
    db.exec("CREATE TABLE IF NOT EXISTS documents_revision (id INTEGER PRIMARY KEY, revision INTEGER NOT NULL)");
  }
  if (!has_revision_trigger) {
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS documents_revision_au AFTER UPDATE ON documents "
        "WHEN old.id IS NOT new.id OR old.filename IS NOT new.filename OR old.processed_at IS NOT new.processed_at "
        "OR old.status IS NOT new.status OR old.summary IS NOT new.summary "
        "OR old.converted_path IS NOT new.converted_path OR old.backup_path IS NOT new.backup_path "
        "OR old.detail IS NOT new.detail OR old.fields_json IS NOT new.fields_json BEGIN "
        "INSERT INTO documents_revision (id, revision) VALUES (1, 1) "
        "ON CONFLICT (id) DO UPDATE SET revision = revision + 1; END");
  }
}

std::optional<std::string> optional_text(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return std::string(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
}

// SQLite's memory statistics take one process-wide mutex on every allocation,
// and its page cache takes another for every page it gets from the allocator
// beyond the first few of a connection; with a connection per operation on
// many request threads at once, those mutexes are where they queue. So the
// statistics are off, and each connection gets its first PAGE_CACHE_BULK pages
// in one allocation: a status poll of 300 documents reads about 320 pages. The
// cache holds no more pages than before (its size is untouched), and stays
// below the allocator's threshold for memory of its own from the system. The
// switches only work before SQLite initialises; when a host program has
// initialised it already, the calls fail and nothing changes.
constexpr int PAGE_CACHE_BULK = 200;

void configure_sqlite_once() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, PAGE_CACHE_BULK);
    return true;
  }();
  (void)configured;
}

}  // namespace

void with_connection(const std::filesystem::path& path, const std::function<void(SQLite::Database&)>& work) {
  std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  configure_sqlite_once();
  SQLite::Database db(platform::path_to_utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 10000);
  bool needs_rebuild = false;
  apply_schema(db, needs_rebuild);
  SQLite::Transaction transaction(db);  // rolled back by its destructor unless committed
  if (needs_rebuild) db.exec("INSERT INTO documents_fts(documents_fts) VALUES ('rebuild')");
  work(db);
  transaction.commit();
}

std::string column_text(const SQLite::Column& c) { return optional_text(c).value_or(std::string()); }

DocumentRow read_row(SQLite::Statement& q) {
  DocumentRow row;
  row.id = q.getColumn(0).getInt64();
  row.filename = column_text(q.getColumn(1));
  row.processed_at = column_text(q.getColumn(2));
  row.status = column_text(q.getColumn(3));
  row.summary = optional_text(q.getColumn(4));
  row.converted_path = optional_text(q.getColumn(5));
  row.backup_path = optional_text(q.getColumn(6));
  row.detail = optional_text(q.getColumn(7));
  row.fields_json = optional_text(q.getColumn(8));
  return row;
}

}  // namespace dashboard::store::detail
