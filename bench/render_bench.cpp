// The page render and the status fingerprint against their floors, on sample
// databases of 300, 1,000, 3,000 and 10,000 documents with full texts of about
// 10 KB (the page shows 300 in every case) and memos and marks on a third of
// the newest sets. The render has two floors: the same 300 rows read with the
// SQLite C API and their text escaped once, and the sqlite3 shell printing the
// newest 300 whole rows of the same file (SELECT * ... ORDER BY processed_at
// DESC LIMIT 300, its output thrown away; the shell's start is part of it). The
// floor of the fingerprint runs its one query on a fresh connection. The
// schedule read is what the watcher's notifications read before each one: the
// sets the page would show and their schedule items, without the page.
//
//   render_bench [Google Benchmark flags]
//   render_bench --once render|floor|shell|status|status-floor|schedule ROWS
//       builds the database, warms up, then makes one call of `measured_call`:
//       for an instruction count under callgrind --toggle-collect=*measured_call*
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/html.hpp"
#include "platform/platform.hpp"
#include "render/calendar.hpp"
#include "render/page.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

extern char** environ;

namespace {

using namespace dashboard;

constexpr int SHOWN = 300;
constexpr int TABLE_SIZES[] = {300, 1000, 3000, 10000};

// A scratch directory for the benchmark database and annotation files.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dashboard-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void run_sample_tool(const common::Settings& settings, int rows) {
  ::setenv("PAPYRN_DASHBOARD_DB", settings.DB_PATH.c_str(), 1);
  ::setenv("PAPYRN_DASHBOARD_HTML", settings.DASHBOARD_HTML_PATH.c_str(), 1);
  std::string tool = (platform::app_base_dir() / "papyrn-dashboard-sample").string();
  std::vector<std::string> args = {tool, "--count", std::to_string(rows), "--detail-bytes", "10000"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + tool);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sample tool failed");
}

// A database filled through the sample tool, the way a benchmark database is
// meant to be made, with memos and marks on a third of the sets shown.
struct Fixture {
  ScratchDir dir;
  common::Settings settings = common::Settings::in_directory(dir.path());

  explicit Fixture(int rows) {
    run_sample_tool(settings, rows);
    auto shown = store::list_documents(settings.DB_PATH, SHOWN);
    if (shown.size() != SHOWN) throw std::runtime_error("sample database has too few rows");
    for (std::size_t i = 0; i < shown.size(); i += 3) {
      std::string key = "__single__" + std::to_string(shown[i].id);
      store::append_feedback(settings, "처리 메모 " + std::to_string(i) + ": 담당자에게 전달, \"확인\" 필요", key);
      store::set_card_status(settings, key, i % 2 ? "done" : "hold");
      store::set_card_assignment(settings, key, i % 2 ? "mine" : "fyi");
    }
  }
};

const common::Settings& settings_for(int rows) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[rows];
  if (!f) f = std::make_unique<Fixture>(rows);
  return f->settings;
}

std::size_t render(const common::Settings& settings) {
  return render::render_page(settings, "token", std::nullopt).size();
}

// The rows the page shows, read as cheaply as the C API allows without an
// index: the ids in page order first (so the sorter carries two columns, not
// whole rows), then each row by id; every text value escaped once into one
// buffer, as the page would hold it.
std::size_t floor_read(const common::Settings& settings) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(settings.DB_PATH.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open the database");
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  std::vector<sqlite3_int64> ids;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM documents ORDER BY processed_at DESC, id DESC LIMIT ?", -1, &q, nullptr);
  sqlite3_bind_int(q, 1, SHOWN);
  while (sqlite3_step(q) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  sqlite3_prepare_v2(db,
                     "SELECT id, filename, processed_at, status, summary, converted_path, backup_path, detail, "
                     "fields_json FROM documents WHERE id = ?",
                     -1, &q, nullptr);
  std::string out;
  for (sqlite3_int64 id : ids) {
    sqlite3_bind_int64(q, 1, id);
    if (sqlite3_step(q) == SQLITE_ROW) {
      for (int c = 1; c < 9; ++c) {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(q, c));
        common::append_escaped(out, std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(q, c))));
      }
    }
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  if (ids.size() != SHOWN) throw std::runtime_error("wrong row count");
  return out.size();
}

// The sqlite3 shell with the page's rows as one query, its output to /dev/null.
std::size_t shell_read(const common::Settings& settings) {
  std::string program = "sqlite3";
  std::string file = settings.DB_PATH.string();
  std::string query = "SELECT * FROM documents ORDER BY processed_at DESC LIMIT " + std::to_string(SHOWN);
  std::vector<char*> argv{program.data(), file.data(), query.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error("cannot start the sqlite3 shell");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the sqlite3 shell failed");
  return 1;
}

std::size_t schedule(const common::Settings& settings) {
  return render::schedule_items(render::dashboard_sets(settings), common::today_local()).size();
}

std::size_t status(const common::Settings& settings) { return store::status_fingerprint(settings.DB_PATH).size(); }

std::size_t status_floor(const common::Settings& settings) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(settings.DB_PATH.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open the database");
  }
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*), MAX(processed_at) FROM documents", -1, &q, nullptr);
  std::string fingerprint;
  if (sqlite3_step(q) == SQLITE_ROW) {
    fingerprint = std::to_string(sqlite3_column_int64(q, 0)) + ":";
    const auto* latest = static_cast<const char*>(sqlite3_column_blob(q, 1));
    if (latest) fingerprint.append(latest, static_cast<std::size_t>(sqlite3_column_bytes(q, 1)));
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return fingerprint.size();
}

using Measured = std::size_t (*)(const common::Settings&);

const std::map<std::string, Measured> MEASURED = {
    {"render", render}, {"floor", floor_read}, {"shell", shell_read}, {"status", status},
    {"status-floor", status_floor}, {"schedule", schedule}};

void run_benchmark(benchmark::State& state, Measured f) {
  const common::Settings& settings = settings_for(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = f(settings);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int rows : TABLE_SIZES) b->Arg(rows);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(run_benchmark, render, render)->Apply(sizes);
BENCHMARK_CAPTURE(run_benchmark, floor, floor_read)->Apply(sizes);
BENCHMARK_CAPTURE(run_benchmark, shell, shell_read)->Apply(sizes);
BENCHMARK_CAPTURE(run_benchmark, status, status)->Apply(sizes);
BENCHMARK_CAPTURE(run_benchmark, status_floor, status_floor)->Apply(sizes);
BENCHMARK_CAPTURE(run_benchmark, schedule, schedule)->Apply(sizes);

// The one call that callgrind counts.
[[gnu::noinline]] std::size_t measured_call(Measured f, const common::Settings& settings) { return f(settings); }

int run_once(const std::string& name, int rows) {
  auto it = MEASURED.find(name);
  if (it == MEASURED.end()) {
    std::fprintf(stderr, "unknown measurement %s\n", name.c_str());
    return 2;
  }
  const common::Settings& settings = settings_for(rows);
  it->second(settings);  // first use of every library and file: not what a request costs
  std::printf("%zu\n", measured_call(it->second, settings));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) return run_once(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
