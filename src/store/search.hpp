// Relevance search for chat context: the documents whose text passed the
// personal-data filter that bear most on a question, found through the
// full-text index (words of three characters or more) and a substring
// comparison (shorter words), on one connection.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <vector>

#include "store/document_store.hpp"

namespace dashboard::store {

// The statuses of the rows a search may return: those whose text passed the
// filter and is stored, summarised or not ("ok"; "disabled" and "ai_failed",
// read by the rules alone; "analyzing", waiting for its AI). Never "blocked",
// "extract_failed" or "no_text".
inline constexpr std::string_view SEARCHABLE_STATUSES[] = {"ok", "disabled", "ai_failed", "analyzing"};

// A query of more than this many words is searched by its first this many
// distinct words, each once; a shorter one word by word as it stands.
inline constexpr std::size_t MAX_SEARCH_WORDS = 64;

// Thrown by a search whose stop was requested.
class SearchStopped : public std::runtime_error {
 public:
  SearchStopped() : std::runtime_error("search stopped") {}
};

// Up to `limit` rows of a searchable status, best first; fewer when a
// top-ranked match is of another status. An empty or blank query, or a limit below 1, returns nothing
// without opening the database. Database errors other than a failed index
// lookup for one word are thrown as std::runtime_error. A stop requested
// through `stop` ends the search at once, inside a statement too, with
// SearchStopped.
std::vector<DocumentRow> search_documents(const std::filesystem::path& db, std::string_view query, int limit = 5,
                                          std::stop_token stop = {});

namespace detail {

// The words a query is searched by, in order (see MAX_SEARCH_WORDS).
std::vector<std::string> search_words(std::string_view query);

}  // namespace detail

}  // namespace dashboard::store
