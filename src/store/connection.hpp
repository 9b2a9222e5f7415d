// The connection scope shared by every operation of the document database:
// open with a 10-second busy timeout, the schema steps, one transaction for the
// operation's own statements, commit on success, close on every path.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <functional>

#include "store/document_store.hpp"

namespace dashboard::store::detail {

// Runs `work` on a fresh connection inside the transaction; rethrows its errors
// after rolling back.
void with_connection(const std::filesystem::path& db, const std::function<void(SQLite::Database&)>& work);

// The nine columns in table order, for SELECT lists.
inline constexpr const char* ROW_COLUMNS =
    "id, filename, processed_at, status, summary, converted_path, backup_path, detail, fields_json";

// A text column's bytes as stored, whatever they are; NULL reads as empty.
std::string column_text(const SQLite::Column& column);

// Reads a row selected with ROW_COLUMNS.
DocumentRow read_row(SQLite::Statement& query);

}  // namespace dashboard::store::detail
