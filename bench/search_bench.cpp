// Cost of the relevance search on databases of 1,000 and 10,000 sample rows with
// full texts of about 5 KB, beside the sqlite3 library running the same
// statements directly: once with its own connection per search, as the search
// does, and once on a connection kept open.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "store/connection.hpp"
#include "store/search.hpp"

namespace {

namespace fs = std::filesystem;

// 신청 stands in one title in ten, so its substring scan reads several hundred
// rows; 공문 stands in every "ok" summary, so its scan stops after some fifty.
const char* const LONG_AND_SHORT = "방과후학교 신청";
const char* const LONG_AND_COMMON_SHORT = "방과후학교 공문";
// Neither word occurs in the sample texts, so the scan for the short one reads the whole table and
// no rows are fetched afterwards.
const char* const NOTHING = "존재하지않는낱말 쀍";

// A linear congruential generator with a fixed seed: each run builds the same rows, and the
// smaller database equals the first 1,000 rows of the larger.
class Random {
 public:
  std::size_t below(std::size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short periods, so only the upper 31 are used.
    // n must not be zero.
    return static_cast<std::size_t>((state_ >> 33) % n);
  }

 private:
  unsigned long long state_ = 88172645463325252ULL;
};

const std::vector<std::string> TITLES = {
    "현장체험학습 안전 관리 안내", "2027학년도 방과후학교 운영 계획 제출", "교원 직무연수 신청 안내",
    "학교폭력 예방교육 실시 결과 보고", "개인정보 보호 실태 점검", "겨울방학 중 학생 안전 지도",
    "학교 급식 위생 점검 결과 통보", "정보공시 자료 제출 협조", "교육과정 편성·운영 자료 제출",
    "학부모 상담주간 운영 안내"};
// None of these holds a word of the queries; adding one here would change how soon the scans reach
// their limit.
const std::vector<std::string> PARAGRAPHS = {
    "1. 관련: 교육청 지침에 따라 아래와 같이 안내하오니 각 학교에서는 업무에 참고하시기 바랍니다. ",
    "2. 추진 목적: 학생과 교직원의 안전을 확보하고 교육활동의 질을 높이기 위함입니다. ",
    "3. 세부 내용: 가. 대상 및 기간은 붙임 계획서를 참고하시기 바랍니다. 나. 제출 서류는 기한 내 제출하여 주십시오. ",
    "4. 협조 사항: 각 학교에서는 담당자를 지정하여 회신하여 주시고, 문의 사항은 담당 부서로 연락 바랍니다. ",
    "5. 유의 사항: 제출 자료에 개인정보가 포함되지 않도록 유의하여 주시기 바랍니다. ",
    "6. 운영 방법: 학년별 일정에 맞추어 프로그램을 편성하고 결과를 정리하여 보고합니다. ",
    "7. 예산: 소요 예산은 학교 기본운영비에서 집행하며 정산 서류를 갖추어 주십시오. "};
// Repetition sets the weights: six rows in eight are "ok". A word in one title in ten thus needs
// about 50 / (0.1 × 0.75) = 667 rows to give fifty hits, which the smaller database still has.
const std::vector<std::string> STATUSES = {"ok", "ok", "ok", "ok", "ok", "ok", "blocked", "ai_failed"};

// A database file in a temporary directory of its own, removed at the end.
class SampleDatabase {
 public:
  explicit SampleDatabase(int rows) {
    std::string pattern = (fs::temp_directory_path() / "search-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string holds the real directory name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ / "dashboard.db";
    fill(rows);
  }
  ~SampleDatabase() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A copy would remove the same directory a second time, under the object still using it.
  SampleDatabase(const SampleDatabase&) = delete;
  SampleDatabase& operator=(const SampleDatabase&) = delete;
  const fs::path& path() const { return path_; }

 private:
  // Inserted through the store's connection scope in one transaction; the
  // triggers fill the index as they do for the document watcher's rows.
  void fill(int rows) {
    Random random;
    // The file does not exist yet, and the insert is prepared inside the scope because it needs
    // the documents table to be there.
    dashboard::store::detail::with_connection(path_, [&](SQLite::Database& c) {
      SQLite::Statement insert(c,
                               "INSERT INTO documents (filename, processed_at, status, summary, converted_path, "
                               "backup_path, detail, fields_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      for (int i = 0; i < rows; ++i) {
        const std::string& title = TITLES[random.below(TITLES.size())];
        std::string filename = "(한빛초등학교-" + std::to_string(1700 + i) + " 교육청) " + title + ".hwp";
        // The title opens the full text and also stands in the file name and summary, so a title
        // word matches in all three columns. The text ends at the first paragraph that reaches
        // 5,000 bytes.
        std::string detail = title + "\n\n";
        while (detail.size() < 5000) detail += PARAGRAPHS[random.below(PARAGRAPHS.size())];
        insert.bind(1, filename);
        insert.bind(2, "2027-03-05T09:00:00");
        insert.bind(3, STATUSES[random.below(STATUSES.size())]);
        insert.bind(4, title + " 관련 공문입니다. 주요 내용과 제출 기한을 확인하고 담당자가 조치해야 합니다.");
        insert.bind(5, "/srv/papyrn/converted/" + std::to_string(i) + ".pdf");
        insert.bind(6, "/srv/papyrn/backup/" + std::to_string(i) + ".hwp");
        insert.bind(7, detail);
        insert.bind(8, "{\"organization\": \"교육청\"}");
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
      }
    });
  }

  fs::path dir_;
  fs::path path_;
};

// Builds each size on first request and keeps it until the program ends, so the benchmarks share
// it. Callers ask before their timed loop, which keeps the filling out of the figures. The
// returned reference stays valid because the map holds pointers.
const fs::path& database(int rows) {
  static std::map<int, std::unique_ptr<SampleDatabase>> databases;
  auto& db = databases[rows];
  if (!db) db = std::make_unique<SampleDatabase>(rows);
  return db->path();
}

// The search's statements through the sqlite3 library alone.
struct Handle {
  sqlite3* db = nullptr;
  explicit Handle(const fs::path& path) {
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("open failed");
    }
    sqlite3_busy_timeout(db, 10000);
  }
  // sqlite3_close refuses while a statement is still alive, so every Stmt must end before its
  // Handle.
  ~Handle() { sqlite3_close(db); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

// Scores ids token by token, keeps the five best and reads their rows in full; the result is the
// number of bytes read.
std::size_t raw_statements(sqlite3* db, const std::string& query) {
  // One transaction lets all the statements read the same state of the database.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  std::vector<std::pair<long long, double>> scores;
  // Sums the scores of a row found by several tokens. A linear search is enough, as each token
  // adds at most fifty ids, and the vector keeps the order of first finding for the sort.
  auto add = [&](long long id, double score) {
    for (auto& e : scores) {
      if (e.first == id) {
        e.second += score;
        return;
      }
    }
    scores.emplace_back(id, score);
  };
  for (const std::string& token : dashboard::common::split_on_space(query)) {
    // Counted in code points because one Hangul syllable is already three bytes: by bytes, even 쀍
    // would go to the index.
    if (dashboard::common::count_code_points(token) >= 3) {
      // With no ORDER BY, the limit takes the first fifty matches, not the best fifty. bm25 is
      // lower for a better match, so its sign is turned before adding.
      Stmt q(db, "SELECT rowid, bm25(documents_fts) FROM documents_fts WHERE documents_fts MATCH ? LIMIT 50");
      // The quotes make FTS5 read the token as a string, not as query syntax.
      std::string phrase = "\"" + token + "\"";
      sqlite3_bind_text(q.s, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(q.s) == SQLITE_ROW) add(sqlite3_column_int64(q.s, 0), -sqlite3_column_double(q.s, 1));
    } else {
      // The leading % rules out an index lookup, so rows are read until fifty match. Each hit
      // counts 1.0, whichever column it is in.
      Stmt q(db,
             "SELECT id FROM documents WHERE status = 'ok' AND "
             "(filename LIKE ?1 OR summary LIKE ?1 OR detail LIKE ?1) LIMIT 50");
      std::string pattern = "%" + token + "%";
      sqlite3_bind_text(q.s, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(q.s) == SQLITE_ROW) add(sqlite3_column_int64(q.s, 0), 1.0);
    }
  }
  std::size_t bytes = 0;
  if (!scores.empty()) {
    // Stable, so that equal scores, such as the 1.0 of every LIKE hit, stay in the order found.
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The min keeps resize from padding a short list with entries of id 0.
    scores.resize(std::min<std::size_t>(scores.size(), 5));
    // The status is tested again because the MATCH statement also returns rows that are not "ok";
    // fewer than five rows may therefore come back.
    std::string sql = std::string("SELECT ") + dashboard::store::detail::ROW_COLUMNS +
                      " FROM documents WHERE status = 'ok' AND id IN (";
    // Three ids give "?, ?, ?"; the binding below counts from 1, as SQLite numbers its parameters.
    for (std::size_t i = 0; i < scores.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
    Stmt q(db, sql);
    for (std::size_t i = 0; i < scores.size(); ++i) sqlite3_bind_int64(q.s, static_cast<int>(i + 1), scores[i].first);
    while (sqlite3_step(q.s) == SQLITE_ROW) {
      // The nine must agree with the number of columns in ROW_COLUMNS.
      for (int c = 0; c < 9; ++c) {
        // Asking for the value makes SQLite load it, including what a long detail keeps on
        // overflow pages.
        benchmark::DoNotOptimize(sqlite3_column_blob(q.s, c));
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(q.s, c));
      }
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return bytes;
}

void BM_Search(benchmark::State& state, const char* query) {
  const fs::path& db = database(static_cast<int>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    auto rows = dashboard::store::search_documents(db, query);
    found = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(found);
}

void BM_RawStatements(benchmark::State& state, const char* query) {
  const fs::path& db = database(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Opened inside the loop, so each iteration also pays for opening, reading the schema and
    // closing.
    Handle h(db);
    benchmark::DoNotOptimize(raw_statements(h.db, query));
  }
}

void BM_RawStatementsOnOpenConnection(benchmark::State& state, const char* query) {
  const fs::path& db = database(static_cast<int>(state.range(0)));
  // Opened once outside the loop, so later iterations find the schema and cached pages ready; the
  // gap to BM_RawStatements is the price of a fresh connection.
  Handle h(db);
  for (auto _ : state) benchmark::DoNotOptimize(raw_statements(h.db, query));
}

// What every operation of the store pays before its own statements.
void BM_ConnectionScopeAlone(benchmark::State& state) {
  const fs::path& db = database(static_cast<int>(state.range(0)));
  for (auto _ : state) dashboard::store::detail::with_connection(db, [](SQLite::Database&) {});
}

// Each Arg reaches the benchmark as state.range(0), the row count handed to database().
void sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond); }

// The second argument only names the case in the report; the third is the query passed on.
BENCHMARK_CAPTURE(BM_Search, long_and_short, LONG_AND_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatements, long_and_short, LONG_AND_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatementsOnOpenConnection, long_and_short, LONG_AND_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, long_and_common_short, LONG_AND_COMMON_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatements, long_and_common_short, LONG_AND_COMMON_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatementsOnOpenConnection, long_and_common_short, LONG_AND_COMMON_SHORT)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Search, nothing, NOTHING)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatements, nothing, NOTHING)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RawStatementsOnOpenConnection, nothing, NOTHING)->Apply(sizes);
BENCHMARK(BM_ConnectionScopeAlone)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
