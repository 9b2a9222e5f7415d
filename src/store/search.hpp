// Relevance search for chat context: the "ok" documents that bear most on a
// question, found through the full-text index (words of three characters or
// more) and a substring comparison (shorter words), on one connection.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "store/document_store.hpp"

namespace dashboard::store {

// Up to `limit` rows of status "ok", best first; fewer when a top-ranked match
// is not "ok". An empty or blank query, or a limit below 1, returns nothing
// without opening the database. Database errors other than a failed index
// lookup for one word are thrown as std::runtime_error.
std::vector<DocumentRow> search_documents(const std::filesystem::path& db, std::string_view query, int limit = 5);

}  // namespace dashboard::store
