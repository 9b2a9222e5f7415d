// The document database: one SQLite file holding a row per processing of a
// document, shared with the document watcher, which writes it through the same
// operations. Every operation opens its own connection, runs the schema steps,
// does its work in one transaction and closes the connection on every path.
// Database errors (a lock that outlasts the 10-second busy wait, a file that is
// not a database) are thrown as std::runtime_error with nothing committed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dashboard::store {

struct DocumentRow {
  long long id = 0;
  std::string filename;
  std::string processed_at;
  std::string status;
  std::optional<std::string> summary;
  std::optional<std::string> converted_path;
  std::optional<std::string> backup_path;
  std::optional<std::string> detail;
  std::optional<std::string> fields_json;
};

// Document status values and their labels, in table order.
extern const std::vector<std::pair<std::string, std::string>> STATUS_LABELS;

// The label of STATUS_LABELS for `status`; an unknown status as it stands.
std::string status_label(const std::string& status);

struct NewDocument {
  std::string filename;
  std::string status;
  std::optional<std::string> summary;
  std::optional<std::string> converted_path;
  std::optional<std::string> backup_path;
  std::optional<std::string> detail;
  std::optional<std::string> fields_json;
};

// Adds one row with the current local time as processed_at.
void record_document(const std::filesystem::path& db, const NewDocument& doc);

// Sets fields_json on the newest row (highest id) of the file name; returns the
// number of rows changed, 0 or 1.
int update_fields(const std::filesystem::path& db, std::string_view filename, std::string_view fields_json);

// Sets status, summary and fields_json (and detail when given) on the newest
// row of the file name; returns 0 or 1. processed_at is never touched.
int update_analysis(const std::filesystem::path& db, std::string_view filename, std::string_view status,
                    const std::optional<std::string>& summary, const std::optional<std::string>& fields_json,
                    const std::optional<std::string>& detail = std::nullopt);

// Sets status, summary and fields_json on the one row whose backup_path is
// `backup_path` (unique to one processing); returns 0 or 1. The watcher's
// deferred analysis writes through this: update_analysis takes the newest row
// of a file name, which a second save of the same name would be.
int update_analysis_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                  std::string_view status, const std::optional<std::string>& summary,
                                  const std::optional<std::string>& fields_json);

// Sets the status of the one row whose backup_path is `backup_path`; 0 or 1.
int update_status_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                std::string_view status);

// Sets fields_json on the one row whose backup_path is `backup_path`; 0 or 1.
int update_fields_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                std::string_view fields_json);

// A row as the watcher's work list needs it: no text, no summary.
struct ProcessingRow {
  long long id = 0;
  std::string filename;
  std::string status;
  std::string processed_at;
  std::string backup_path;
  std::optional<std::string> converted_path;
  std::optional<std::string> fields_json;
};

// The rows of any of `statuses` that carry a backup path, newest first (highest
// id first among equal times).
std::vector<ProcessingRow> list_processings(const std::filesystem::path& db, const std::vector<std::string>& statuses);

// Deletes every row of each name; an empty list returns 0 without opening the
// database. Files on disk are never touched.
int delete_by_filenames(const std::filesystem::path& db, const std::vector<std::string>& filenames);

// Up to `limit` rows, newest processed_at first (ties: higher id first).
std::vector<DocumentRow> list_documents(const std::filesystem::path& db, int limit = 300);

// The id and file name of the rows list_documents gives, in its order.
struct DocumentName {
  long long id = 0;
  std::string filename;
};
std::vector<DocumentName> list_document_names(const std::filesystem::path& db, int limit = 300);

// Rows per status text, plus "total".
std::map<std::string, long long> counts(const std::filesystem::path& db);

// What the page shows of the table, read in one transaction and so from one
// state of the file: the rows list_documents(limit) gives, the counts and the
// fingerprint, consistent with each other. The table is walked once (only the
// first bytes of each row: id, status, processed_at), and the shown rows are
// then read by id.
struct PageRows {
  std::vector<DocumentRow> rows;
  std::map<std::string, long long> counts;
  std::string fingerprint;
  long long revision = 0;  // as in Freshness below
};
PageRows read_page_rows(const std::filesystem::path& db, int limit = 300);

// "<row count>:<greatest processed_at>", "0:" for an empty table.
std::string status_fingerprint(const std::filesystem::path& db);

// What a page that polls compares with what it was rendered at, read together
// from one state of the file: the fingerprint, and the revision, which counts
// the updates that changed a row in place (any column of any row; 0 before the
// first), by a counter the file keeps for every program that writes it.
// Additions and deletions leave the revision alone; they change the fingerprint.
struct Freshness {
  std::string fingerprint;
  long long revision = 0;
};
Freshness read_freshness(const std::filesystem::path& db);

// True iff some row's backup_path or converted_path equals `path` byte for
// byte; an empty path is false without opening the database.
bool is_registered_path(const std::filesystem::path& db, std::string_view path);

// The `detail` of the row with this id; nothing when no row has the id or its
// detail is absent. The bytes are as stored (they need not be UTF-8).
std::optional<std::string> document_detail(const std::filesystem::path& db, long long id);

}  // namespace dashboard::store
