// Page render against a plain SQLite read of the same rows: 300 sample documents
// with full texts of about 10 KB and some memos and marks. Prints both times and
// their ratio; rendering should cost no more than four times the read.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "render/page.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

extern char** environ;

namespace {

using namespace dashboard;

constexpr int ROWS = 300;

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

// Fills the database through the sample tool, the way a benchmark database is
// meant to be made, then adds memos and marks to a third of the sets.
struct Fixture {
  ScratchDir dir;
  common::Settings settings = common::Settings::in_directory(dir.path());

  Fixture() {
    ::setenv("PAPYRN_DASHBOARD_DB", settings.DB_PATH.c_str(), 1);
    ::setenv("PAPYRN_DASHBOARD_HTML", (dir.path() / "dashboard.html").c_str(), 1);
    std::string tool = (platform::app_base_dir() / "papyrn-dashboard-sample").string();
    std::vector<std::string> args = {tool, "--count", std::to_string(ROWS), "--detail-bytes", "10000"};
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

    auto rows = store::list_documents(settings.DB_PATH, ROWS);
    if (rows.size() != ROWS) throw std::runtime_error("sample database has too few rows");
    for (std::size_t i = 0; i < rows.size(); i += 3) {
      std::string key = "__single__" + std::to_string(rows[i].id);
      store::append_feedback(settings, "처리 메모 " + std::to_string(i) + ": 담당자에게 전달, \"확인\" 필요", key);
      store::set_card_status(settings, key, i % 2 ? "done" : "hold");
      store::set_card_assignment(settings, key, i % 2 ? "mine" : "fyi");
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RenderPage(benchmark::State& state) {
  const auto& settings = fixture().settings;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string page = render::render_page(settings, "token", std::nullopt);
    bytes = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}

// The same rows through the plain C API: open, select every column, copy each
// value out, close.
void BM_SqliteRead(benchmark::State& state) {
  const auto& settings = fixture().settings;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(settings.DB_PATH.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      state.SkipWithError("cannot open the database");
      sqlite3_close(db);
      return;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, filename, processed_at, status, summary, converted_path, backup_path, detail, "
                       "fields_json FROM documents ORDER BY processed_at DESC, id DESC LIMIT ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, ROWS);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < 9; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (rows.size() != ROWS) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows);
  }
}

BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteRead)->Unit(benchmark::kMillisecond);

// Keeps the wall and CPU time of each benchmark so the ratios can be printed at
// the end (the mean when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      auto& slot = times_[run.run_name.function_name];
      if (mean || (run.run_type == Run::RT_Iteration && !slot.from_mean)) {
        slot = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), mean};
      }
    }
  }
  void print_ratio() const {
    auto render = times_.find("BM_RenderPage");
    auto read = times_.find("BM_SqliteRead");
    if (render == times_.end() || read == times_.end() || read->second.wall <= 0 || read->second.cpu <= 0) return;
    std::printf("render %.2f ms wall / %.2f ms CPU; SQLite read %.2f ms wall / %.2f ms CPU; "
                "ratio %.2f wall, %.2f CPU (limit 4)\n",
                render->second.wall, render->second.cpu, read->second.wall, read->second.cpu,
                render->second.wall / read->second.wall, render->second.cpu / read->second.cpu);
  }

 private:
  struct Times {
    double wall = 0;
    double cpu = 0;
    bool from_mean = false;
  };
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio();
  benchmark::Shutdown();
  return 0;
}
