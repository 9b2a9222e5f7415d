// Writers and readers of the documents table. Every value is a bound parameter.
#include "store/document_store.hpp"

#include <algorithm>

#include "common/clock.hpp"
#include "store/connection.hpp"

namespace dashboard::store {
namespace {

using detail::with_connection;

// An absent value is bound as NULL, while a present but empty string is stored as an empty string,
// so read_row gives back the same distinction.
void bind_optional(SQLite::Statement& q, int index, const std::optional<std::string>& value) {
  if (value) {
    q.bind(index, *value);
  } else {
    q.bind(index);
  }
}

// What one walk over the table counts beside the ids: the rows of each
// status text, and the greatest processed_at.
struct Tally {
  // std::less<> lets find take a string_view, so a std::string is built only for the first row of
  // each status, not for every row walked.
  std::map<std::string, long long, std::less<>> by_status;
  // Stays empty when the table has no rows, which gives the fingerprint "0:".
  std::string latest;
};

// A row's place in the page's order: processed_at descending as ORDER BY
// compares it (bytes in memcmp order; a BLOB, which a TEXT column keeps only
// when it is written as one, after every text), then id descending.
struct OrderKey {
  bool blob = false;
  std::string processed_at;
  long long id = 0;
};

// The id decides between equal times, and ids are unique, so two different rows never compare as
// equal and the order is total. With the same processed_at, id 9 is newer than id 7. The time
// arrives as a view so that a row can be tested without copying its text.
bool newer(bool a_blob, std::string_view a_at, long long a_id, const OrderKey& b) {
  if (a_blob != b.blob) return a_blob;
  if (int c = a_at.compare(b.processed_at); c != 0) return c > 0;
  return a_id > b.id;
}

// The bytes belong to the statement's current row, not to the Column, so the view outlives a
// temporary Column but not the next executeStep or reset. Copy whatever must be kept longer. NULL
// gives an empty view.
std::string_view column_bytes(const SQLite::Column& column) {
  return {static_cast<const char*>(column.getBlob()), static_cast<std::size_t>(column.getBytes())};
}

// The ids of the newest `limit` rows (a negative limit takes all), newest
// first, as "ORDER BY processed_at DESC, id DESC LIMIT limit" gives them, from
// one walk over the table that reads only the start of each row. A bounded
// heap keeps the newest seen so far, the oldest of them on top; no sorter runs
// and no row's texts are read. With `tally`, the same walk counts the rows by
// status and finds the greatest processed_at.
std::vector<long long> newest_ids(SQLite::Database& c, int limit, Tally* tally) {
  const bool bounded = limit >= 0;
  // The 0 of an unlimited walk is never used as a size, because every test of `keep` is guarded by
  // `bounded`.
  const std::size_t keep = bounded ? static_cast<std::size_t>(limit) : 0;
  // The standard heap functions put the greatest element in front. With "is newer" in the place of
  // "is less", the greatest is the oldest row, the one to give up first.
  auto is_newer = [](const OrderKey& a, const OrderKey& b) { return newer(a.blob, a.processed_at, a.id, b); };
  std::vector<OrderKey> heap;
  if (bounded) heap.reserve(keep);
  bool any = false;
  bool latest_blob = false;
  SQLite::Statement walk(c, "SELECT id, processed_at, status FROM documents");
  while (walk.executeStep()) {
    const long long id = walk.getColumn(0).getInt64();
    const SQLite::Column at_column = walk.getColumn(1);
    const bool blob = at_column.isBlob();
    const std::string_view at = column_bytes(at_column);
    // Counting comes before the heap's `continue` below, so the tally covers the whole table, even
    // with a limit of 0.
    if (tally) {
      std::string_view status = column_bytes(walk.getColumn(2));
      auto it = tally->by_status.find(status);
      if (it == tally->by_status.end()) it = tally->by_status.emplace(std::string(status), 0).first;
      ++it->second;
      // Follows the order of MAX(processed_at) in fingerprint_of, a BLOB above every text, so that
      // both ways of building the fingerprint agree. `any` makes the first row count whatever its
      // value.
      if (!any || (blob != latest_blob ? blob : at > std::string_view(tally->latest))) {
        tally->latest.assign(at);
        latest_blob = blob;
      }
      any = true;
    }
    // With limit 2 and rows 1, 2, 3 at 09:00, 11:00, 10:00, the heap fills with 1 and 2, and 1 is
    // on top. Row 3 is newer than 1 and takes its place; the final sort gives 2, 3.
    if (bounded && heap.size() == keep) {
      // A limit of 0 must be tested first, as front() of an empty heap is undefined. A row older
      // than the top is dropped before its time is copied.
      if (keep == 0 || !newer(blob, at, id, heap.front())) continue;
      // pop_heap moves the oldest key to the back, where it is overwritten; push_heap below then
      // restores the heap for both branches.
      std::pop_heap(heap.begin(), heap.end(), is_newer);
      heap.back() = OrderKey{blob, std::string(at), id};
    } else {
      heap.push_back(OrderKey{blob, std::string(at), id});
    }
    std::push_heap(heap.begin(), heap.end(), is_newer);
  }
  // Ascending under is_newer means newest first, so the ids need no reversal.
  std::sort_heap(heap.begin(), heap.end(), is_newer);
  std::vector<long long> ids;
  ids.reserve(heap.size());
  for (const OrderKey& key : heap) ids.push_back(key.id);
  return ids;
}

// The rows of `ids`, in that order; an id whose row is gone is skipped.
// REQUIRES: inside the transaction that found the ids.
std::vector<DocumentRow> read_rows_by_id(SQLite::Database& c, const std::vector<long long>& ids) {
  std::vector<DocumentRow> rows;
  rows.reserve(ids.size());
  SQLite::Statement row(c, std::string("SELECT ") + detail::ROW_COLUMNS + " FROM documents WHERE id = ?");
  for (long long id : ids) {
    row.bind(1, static_cast<int64_t>(id));
    if (row.executeStep()) rows.push_back(detail::read_row(row));
    // SQLite refuses a new binding on a statement that has been stepped and not reset, so the
    // reset must come before the next id, whether or not a row was found.
    row.reset();
  }
  return rows;
}

// An aggregate without GROUP BY gives exactly one row, even for an empty table, where MAX is NULL
// and only "0:" remains. Three rows with the newest at "2024-05-01T09:00:00" give
// "3:2024-05-01T09:00:00".
std::string fingerprint_of(SQLite::Database& c) {
  SQLite::Statement q(c, "SELECT COUNT(*), MAX(processed_at) FROM documents");
  q.executeStep();
  std::string fingerprint = std::to_string(q.getColumn(0).getInt64()) + ":";
  const SQLite::Column latest = q.getColumn(1);
  if (!latest.isNull()) fingerprint.append(column_bytes(latest));
  return fingerprint;
}

long long revision_of(SQLite::Database& c) {
  // The row with id 1 is inserted by the update trigger when it first fires; until then there is
  // none, and the revision reads as 0.
  SQLite::Statement q(c, "SELECT revision FROM documents_revision WHERE id = 1");
  return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

}  // namespace

// Only labels come from here: counts and list_processings work on the status text as stored, so a
// status without an entry is still counted and found.
const std::vector<std::pair<std::string, std::string>> STATUS_LABELS = {
    {"ok", "요약 완료"},          {"blocked", "개인정보 감지(차단)"}, {"ai_failed", "AI 요약 실패"},
    {"extract_failed", "본문 추출 실패"}, {"no_text", "본문 없음"},          {"disabled", "AI 요약 꺼짐"},
    {"analyzing", "요약 중"},
};

std::string status_label(const std::string& status) {
  for (const auto& [value, label] : STATUS_LABELS) {
    if (value == status) return label;
  }
  return status;
}

// Adds a row even when the file name is already present. The update functions therefore have to
// choose among rows, and they do so by the highest id, which AUTOINCREMENT gives to the latest
// insertion.
void record_document(const std::filesystem::path& db, const NewDocument& doc) {
  // Taken before the connection is opened, so waiting for another writer's lock does not shift the
  // recorded time.
  std::string now = common::local_iso_timestamp();
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c,
                        "INSERT INTO documents (filename, processed_at, status, summary, converted_path, "
                        "backup_path, detail, fields_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, doc.filename);
    q.bind(2, now);
    q.bind(3, doc.status);
    bind_optional(q, 4, doc.summary);
    bind_optional(q, 5, doc.converted_path);
    bind_optional(q, 6, doc.backup_path);
    bind_optional(q, 7, doc.detail);
    bind_optional(q, 8, doc.fields_json);
    q.exec();
  });
}

// If the name has rows 4 and 9, only 9 changes. For an unknown name MAX(id) is NULL, which equals
// no id, so nothing changes and 0 is returned. The count covers the documents row alone, not what
// the triggers write, and is 1 even when the new value equals the old one.
int update_fields(const std::filesystem::path& db, std::string_view filename, std::string_view fields_json) {
  int changed = 0;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c,
                        "UPDATE documents SET fields_json = ? WHERE id = "
                        "(SELECT MAX(id) FROM documents WHERE filename = ?)");
    q.bind(1, std::string(fields_json));
    q.bind(2, std::string(filename));
    changed = q.exec();
  });
  return changed;
}

// The absent arguments differ in meaning: without `summary` or `fields_json` the column is set to
// NULL, but without `detail` the stored detail is left as it is.
int update_analysis(const std::filesystem::path& db, std::string_view filename, std::string_view status,
                    const std::optional<std::string>& summary, const std::optional<std::string>& fields_json,
                    const std::optional<std::string>& detail) {
  int changed = 0;
  with_connection(db, [&](SQLite::Database& c) {
    std::string sql = detail ? "UPDATE documents SET status = ?, summary = ?, fields_json = ?, detail = ? WHERE id = "
                               "(SELECT MAX(id) FROM documents WHERE filename = ?)"
                             : "UPDATE documents SET status = ?, summary = ?, fields_json = ? WHERE id = "
                               "(SELECT MAX(id) FROM documents WHERE filename = ?)";
    SQLite::Statement q(c, sql);
    // The running index keeps the file name on the last placeholder: 5 with a detail, 4 without.
    int i = 1;
    q.bind(i++, std::string(status));
    bind_optional(q, i++, summary);
    bind_optional(q, i++, fields_json);
    if (detail) q.bind(i++, *detail);
    q.bind(i, std::string(filename));
    changed = q.exec();
  });
  return changed;
}

int update_analysis_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                  std::string_view status, const std::optional<std::string>& summary,
                                  const std::optional<std::string>& fields_json) {
  // Rows may carry an empty backup_path, which identifies no single processing; without this test
  // an empty argument could update the newest of them. Rows with NULL never match the comparison.
  if (backup_path.empty()) return 0;
  int changed = 0;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c, "UPDATE documents SET status = ?, summary = ?, fields_json = ? WHERE id = "
                           "(SELECT MAX(id) FROM documents WHERE backup_path = ?)");
    q.bind(1, std::string(status));
    bind_optional(q, 2, summary);
    bind_optional(q, 3, fields_json);
    q.bind(4, std::string(backup_path));
    changed = q.exec();
  });
  return changed;
}

// Changes the status alone; a summary or fields_json from an earlier analysis stays in the row.
int update_status_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                std::string_view status) {
  if (backup_path.empty()) return 0;
  int changed = 0;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c, "UPDATE documents SET status = ? WHERE id = "
                           "(SELECT MAX(id) FROM documents WHERE backup_path = ?)");
    q.bind(1, std::string(status));
    q.bind(2, std::string(backup_path));
    changed = q.exec();
  });
  return changed;
}

// Leaves the status and summary alone, unlike update_analysis_of_processing, which overwrites all
// three columns.
int update_fields_of_processing(const std::filesystem::path& db, std::string_view backup_path,
                                std::string_view fields_json) {
  if (backup_path.empty()) return 0;
  int changed = 0;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c, "UPDATE documents SET fields_json = ? WHERE id = "
                           "(SELECT MAX(id) FROM documents WHERE backup_path = ?)");
    q.bind(1, std::string(fields_json));
    q.bind(2, std::string(backup_path));
    changed = q.exec();
  });
  return changed;
}

std::vector<ProcessingRow> list_processings(const std::filesystem::path& db, const std::vector<std::string>& statuses) {
  std::vector<ProcessingRow> rows;
  if (statuses.empty()) return rows;
  with_connection(db, [&](SQLite::Database& c) {
    std::string sql =
        "SELECT id, filename, status, processed_at, backup_path, converted_path, fields_json FROM documents "
        "WHERE backup_path IS NOT NULL AND backup_path <> '' AND status IN (";
    // Only placeholders are added to the SQL text, so three statuses give "?, ?, ?" and the values
    // themselves are bound below. A status listed twice does not list its rows twice.
    for (std::size_t i = 0; i < statuses.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ") ORDER BY processed_at DESC, id DESC";
    SQLite::Statement q(c, sql);
    for (std::size_t i = 0; i < statuses.size(); ++i) q.bind(static_cast<int>(i + 1), statuses[i]);
    while (q.executeStep()) {
      ProcessingRow row;
      row.id = q.getColumn(0).getInt64();
      row.filename = q.getColumn(1).getString();
      row.status = q.getColumn(2).getString();
      row.processed_at = q.getColumn(3).getString();
      row.backup_path = q.getColumn(4).getString();
      // NULL leaves the optional unset, so an absent value stays distinct from an empty one.
      if (!q.getColumn(5).isNull()) row.converted_path = q.getColumn(5).getString();
      if (!q.getColumn(6).isNull()) row.fields_json = q.getColumn(6).getString();
      rows.push_back(std::move(row));
    }
  });
  return rows;
}

int delete_by_filenames(const std::filesystem::path& db, const std::vector<std::string>& filenames) {
  if (filenames.empty()) return 0;
  int deleted = 0;
  // SQLite allows at most 32766 bound parameters in one statement.
  constexpr std::size_t BATCH = 32000;
  with_connection(db, [&](SQLite::Database& c) {
    // 70000 names run as batches of 32000, 32000 and 6000. All share one transaction, so a failure
    // in a later batch also undoes the earlier ones. A name repeated in a later batch finds its
    // rows gone and adds nothing to the count.
    for (std::size_t start = 0; start < filenames.size(); start += BATCH) {
      std::size_t n = std::min(BATCH, filenames.size() - start);
      std::string sql = "DELETE FROM documents WHERE filename IN (";
      for (std::size_t i = 0; i < n; ++i) sql += i == 0 ? "?" : ", ?";
      sql += ")";
      SQLite::Statement q(c, sql);
      for (std::size_t i = 0; i < n; ++i) q.bind(static_cast<int>(i + 1), filenames[start + i]);
      deleted += q.exec();
    }
  });
  return deleted;
}

std::vector<DocumentRow> list_documents(const std::filesystem::path& db, int limit) {
  std::vector<DocumentRow> rows;
  // Finding the ids and reading their rows share one transaction, as read_rows_by_id requires; the
  // null tally skips the counting.
  with_connection(db, [&](SQLite::Database& c) { rows = read_rows_by_id(c, newest_ids(c, limit, nullptr)); });
  return rows;
}

PageRows read_page_rows(const std::filesystem::path& db, int limit) {
  PageRows page;
  with_connection(db, [&](SQLite::Database& c) {
    Tally tally;
    std::vector<long long> ids = newest_ids(c, limit, &tally);
    page.rows = read_rows_by_id(c, ids);
    long long total = 0;
    for (const auto& [status, n] : tally.by_status) {
      page.counts.emplace(status, n);
      total += n;
    }
    // Set after the loop, so the key exists for an empty table too, with 0, and holds the sum
    // whatever status texts occur.
    page.counts["total"] = total;
    // Must keep the exact form of fingerprint_of: a polling page compares the two strings, and any
    // difference in format would look like a change.
    page.fingerprint = std::to_string(total) + ":" + tally.latest;
    page.revision = revision_of(c);
  });
  return page;
}

std::vector<DocumentName> list_document_names(const std::filesystem::path& db, int limit) {
  std::vector<DocumentName> names;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement order(c, "SELECT id, filename FROM documents ORDER BY processed_at DESC, id DESC");
    // The limit is tested before the step, so no row past it is fetched and a limit of 0 reads
    // none. The cast is reached only for a limit that is not negative.
    while ((limit < 0 || names.size() < static_cast<std::size_t>(limit)) && order.executeStep()) {
      names.push_back(DocumentName{order.getColumn(0).getInt64(), detail::column_text(order.getColumn(1))});
    }
  });
  return names;
}

std::map<std::string, long long> counts(const std::filesystem::path& db) {
  std::map<std::string, long long> result;
  long long total = 0;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c, "SELECT status, COUNT(*) FROM documents GROUP BY status");
    while (q.executeStep()) {
      const SQLite::Column status = q.getColumn(0);
      long long n = q.getColumn(1).getInt64();
      // GROUP BY keeps a BLOB and a text of the same bytes apart; += joins such groups under one
      // key.
      result[std::string(static_cast<const char*>(status.getBlob()), static_cast<std::size_t>(status.getBytes()))] += n;
      total += n;
    }
  });
  result["total"] = total;
  return result;
}

std::string status_fingerprint(const std::filesystem::path& db) {
  std::string fingerprint;
  with_connection(db, [&](SQLite::Database& c) { fingerprint = fingerprint_of(c); });
  return fingerprint;
}

Freshness read_freshness(const std::filesystem::path& db) {
  Freshness freshness;
  // Both reads need the same transaction, or an update between them could pair an old fingerprint
  // with a new revision. A row going from "analyzing" to "ok" moves only the revision.
  with_connection(db, [&](SQLite::Database& c) {
    freshness.fingerprint = fingerprint_of(c);
    freshness.revision = revision_of(c);
  });
  return freshness;
}

bool is_registered_path(const std::filesystem::path& db, std::string_view path) {
  // An empty path could otherwise match a row that stores an empty string in either column.
  if (path.empty()) return false;
  bool found = false;
  with_connection(db, [&](SQLite::Database& c) {
    // ?1 stands in both comparisons, so a single bind serves them. The path is compared as given,
    // without normalising, so another spelling of the same file is not found.
    SQLite::Statement q(c, "SELECT 1 FROM documents WHERE backup_path = ?1 OR converted_path = ?1 LIMIT 1");
    q.bind(1, std::string(path));
    found = q.executeStep();
  });
  return found;
}

std::optional<std::string> document_detail(const std::filesystem::path& db, long long id) {
  std::optional<std::string> text;
  with_connection(db, [&](SQLite::Database& c) {
    SQLite::Statement q(c, "SELECT detail FROM documents WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    // Leaves only the lambda: with_connection still commits and closes, and `text` stays empty.
    if (!q.executeStep()) return;
    const SQLite::Column detail = q.getColumn(0);
    // Pointer and length are passed together, so a detail with a zero byte inside is returned
    // whole.
    if (!detail.isNull()) text.emplace(static_cast<const char*>(detail.getBlob()), static_cast<std::size_t>(detail.getBytes()));
  });
  return text;
}

}  // namespace dashboard::store
