// Relevance search. Every word adds to the score of the rows it matches; ties
// keep the order in which rows were first scored, so the ranking is a pure
// function of the query and the table. Only rows of SEARCHABLE_STATUSES are
// ever returned.
#include "store/search.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/utf8.hpp"
#include "store/connection.hpp"

namespace dashboard::store {
namespace {

constexpr std::size_t INDEX_MIN_CHARS = 3;  // the trigram index cannot match anything shorter
constexpr int ROWS_PER_TOKEN = 50;
constexpr double SUBSTRING_SCORE = 1.0;

// "status IN ('ok', ...)" of SEARCHABLE_STATUSES: constant text of ours, no value
// from outside.
const std::string& searchable_condition() {
  static const std::string condition = [] {
    std::string c = "status IN (";
    for (std::string_view status : SEARCHABLE_STATUSES) {
      if (c.back() != '(') c += ", ";
      c.append("'").append(status).append("'");
    }
    return c + ")";
  }();
  return condition;
}

// Scores by row id, remembering the order in which ids were first entered.
struct ScoreTable {
  std::vector<std::pair<long long, double>> entries;
  std::unordered_map<long long, std::size_t> position;

  void add(long long id, double score) {
    auto [it, inserted] = position.try_emplace(id, entries.size());
    if (inserted) {
      entries.emplace_back(id, score);
    } else {
      entries[it->second].second += score;
    }
  }
};

// The token as one FTS5 phrase, so that operators and special characters in it
// have no meaning to the index.
std::string fts5_phrase(std::string_view token) {
  std::string phrase = "\"";
  for (char c : token) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  phrase += '"';
  return phrase;
}

// An index error scores nothing for the token: its rows are added only once
// the whole lookup has succeeded.
void score_index_matches(SQLite::Database& c, std::string_view token, ScoreTable& scores) {
  std::vector<std::pair<long long, double>> found;
  try {
    SQLite::Statement q(c, "SELECT rowid, bm25(documents_fts) FROM documents_fts WHERE documents_fts MATCH ? LIMIT " +
                               std::to_string(ROWS_PER_TOKEN));
    q.bind(1, fts5_phrase(token));
    while (q.executeStep()) found.emplace_back(q.getColumn(0).getInt64(), -q.getColumn(1).getDouble());
  } catch (const SQLite::Exception&) {
    return;
  }
  for (const auto& [id, score] : found) scores.add(id, score);
}

// The token keeps its LIKE meaning: "%" and "_" in it are wildcards.
void score_substring_matches(SQLite::Database& c, std::string_view token, ScoreTable& scores) {
  SQLite::Statement q(c, "SELECT id FROM documents WHERE " + searchable_condition() +
                             " AND (filename LIKE ?1 OR summary LIKE ?1 OR detail LIKE ?1) LIMIT " +
                             std::to_string(ROWS_PER_TOKEN));
  std::string pattern;
  pattern.append("%").append(token).append("%");
  q.bind(1, pattern);
  while (q.executeStep()) scores.add(q.getColumn(0).getInt64(), SUBSTRING_SCORE);
}

std::vector<long long> best_ids(ScoreTable& scores, int limit) {
  std::stable_sort(scores.entries.begin(), scores.entries.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<long long> ids;
  for (const auto& entry : scores.entries) {
    if (ids.size() == static_cast<std::size_t>(limit)) break;
    ids.push_back(entry.first);
  }
  return ids;
}

// The searchable rows among `ids`, in the order of `ids`; the others are left out.
std::vector<DocumentRow> fetch_searchable_rows(SQLite::Database& c, const std::vector<long long>& ids) {
  std::string sql = std::string("SELECT ") + detail::ROW_COLUMNS + " FROM documents WHERE " + searchable_condition() +
                    " AND id IN (";
  for (std::size_t i = 0; i < ids.size(); ++i) sql += i == 0 ? "?" : ", ?";
  sql += ")";
  SQLite::Statement q(c, sql);
  for (std::size_t i = 0; i < ids.size(); ++i) q.bind(static_cast<int>(i + 1), static_cast<int64_t>(ids[i]));
  std::unordered_map<long long, DocumentRow> by_id;
  while (q.executeStep()) {
    DocumentRow row = detail::read_row(q);
    by_id.emplace(row.id, std::move(row));
  }
  std::vector<DocumentRow> rows;
  for (long long id : ids) {
    auto it = by_id.find(id);
    if (it != by_id.end()) rows.push_back(std::move(it->second));
  }
  return rows;
}

// SQLite calls this every PROGRESS_STEPS virtual-machine steps of a statement;
// a non-zero answer interrupts the statement. A step may be one LIKE over a
// whole document of megabytes, and a row costs only a few steps, so the stop
// is looked at about every row; the call is a load of one flag.
constexpr int PROGRESS_STEPS = 16;

int interrupt_when_stopped(void* stop) { return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0; }

}  // namespace

namespace detail {

// A long message (a pasted document, say) would cost one statement per word:
// minutes of processor time for a few megabytes. Its repeated words add
// nothing a reader would miss, and 64 distinct words say what it is about.
std::vector<std::string> search_words(std::string_view query) {
  std::vector<std::string> words = common::split_on_space(query);
  if (words.size() <= MAX_SEARCH_WORDS) return words;
  std::vector<std::string> distinct;
  std::unordered_set<std::string_view> seen;
  for (const std::string& word : words) {
    if (!seen.insert(word).second) continue;
    distinct.push_back(word);
    if (distinct.size() == MAX_SEARCH_WORDS) break;
  }
  return distinct;
}

}  // namespace detail

std::vector<DocumentRow> search_documents(const std::filesystem::path& db, std::string_view query, int limit,
                                          std::stop_token stop) {
  std::vector<std::string> tokens = detail::search_words(query);
  if (tokens.empty() || limit < 1) return {};
  if (stop.stop_requested()) throw SearchStopped();
  std::vector<DocumentRow> rows;
  try {
    detail::with_connection(db, [&](SQLite::Database& c) {
      sqlite3_progress_handler(c.getHandle(), PROGRESS_STEPS, &interrupt_when_stopped, &stop);
      ScoreTable scores;
      for (const std::string& token : tokens) {
        // An interrupted index lookup reads as a failed one: the stop is
        // looked at before every word.
        if (stop.stop_requested()) throw SearchStopped();
        if (common::count_code_points(token) >= INDEX_MIN_CHARS) {
          score_index_matches(c, token, scores);
        } else {
          score_substring_matches(c, token, scores);
        }
      }
      if (scores.entries.empty()) return;
      rows = fetch_searchable_rows(c, best_ids(scores, limit));
    });
  } catch (const std::exception&) {
    if (stop.stop_requested()) throw SearchStopped();
    throw;
  }
  return rows;
}

}  // namespace dashboard::store
