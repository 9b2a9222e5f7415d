// The document watcher as a program over a temporary state directory and
// inbox: start it, drop files, wait for rows, stop or kill it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/paths.hpp"
#include "store/document_store.hpp"
#include "support/fake_opener.hpp"
#include "support/http_client.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {

using namespace std::chrono_literals;

inline std::filesystem::path sample(const std::string& name) {
  return std::filesystem::path(DASHBOARD_SOURCE_DIR) / "tests" / "extract" / "samples" / name;
}

class WatcherProgram : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path inbox = dir / "inbox";
  std::filesystem::path state = dir / "state";
  std::filesystem::path db = state / "dashboard.db";
  std::filesystem::path page = state / "dashboard.html";
  int port = free_port();
  Environment env;
  std::unique_ptr<Subprocess> child;

  void SetUp() override {
    std::filesystem::create_directories(inbox);
    env["PAPYRN_WATCH_DIR"] = platform::path_to_utf8(inbox);
    env["PAPYRN_DASHBOARD_DB"] = platform::path_to_utf8(db);
    env["PAPYRN_DASHBOARD_HTML"] = platform::path_to_utf8(page);
    env["PAPYRN_DASHBOARD_PORT"] = std::to_string(port);
    env["PAPYRN_SCHEDULE_CSV"] = platform::path_to_utf8(state / "schedule.csv");
    env["PAPYRN_AI_ANALYSIS"] = "0";
    // No test shows the desktop of whoever runs it a notification.
    env["PAPYRN_NOTIFY"] = "0";
  }

  void start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{std::string(DASHBOARD_BIN_DIR) + "/papyrn"};
    argv.insert(argv.end(), args.begin(), args.end());
    child = std::make_unique<Subprocess>(argv, env);
  }
  // Ctrl+C, then the exit status.
  std::optional<int> stop() {
    child->interrupt();
    auto status = child->wait(30s);
    return status;
  }
  // What it printed so far.
  std::string output() { return child ? child->read_lines(1 << 30, 50ms) : std::string(); }

  void drop(const std::string& name, const std::string& bytes) { drop_into(inbox, name, bytes); }
  void drop_into(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    // Written beside the folder and moved in, as a finished download arrives.
    auto staged = dir / ("staged-" + std::to_string(staged_++));
    write_text(staged, bytes);
    std::filesystem::rename(staged, folder / platform::path_from_utf8(name));
  }
  void drop_sample(const std::string& sample_name, const std::string& as) {
    drop(as, read_text(sample(sample_name)));
  }

  std::vector<store::DocumentRow> rows() {
    if (!std::filesystem::exists(db)) return {};
    std::vector<store::DocumentRow> list;
    // The watcher may hold the database past the busy wait on a loaded
    // machine (under Wine above all); the test reads again instead of failing.
    for (int attempt = 0;; ++attempt) {
      try {
        list = store::list_documents(db, 100000);
        break;
      } catch (const std::exception& e) {
        if (attempt >= 5 || std::string_view(e.what()).find("locked") == std::string_view::npos) throw;
        std::this_thread::sleep_for(200ms);
      }
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return list;
  }
  // Waits until there are at least `n` rows; returns them.
  std::vector<store::DocumentRow> wait_for_rows(std::size_t n, std::chrono::seconds timeout = 60s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<store::DocumentRow> list;
    while ((list = rows()).size() < n && std::chrono::steady_clock::now() < deadline) {
      output();
      std::this_thread::sleep_for(100ms);
    }
    return list;
  }
  // Waits until there are at least `n` rows and none waits for the AI any
  // more (the analysis comes after the row, on a thread of its own).
  std::vector<store::DocumentRow> wait_for_analysed_rows(std::size_t n, std::chrono::seconds timeout = 60s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<store::DocumentRow> list;
    auto settled = [&] {
      if (list.size() < n) return false;
      return std::none_of(list.begin(), list.end(), [](const auto& r) { return r.status == "analyzing"; });
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline) {
      output();
      std::this_thread::sleep_for(100ms);
      list = rows();
    }
    return list;
  }
  std::optional<store::DocumentRow> row_of(const std::string& filename) {
    for (auto& r : rows()) {
      if (r.filename == filename) return r;
    }
    return std::nullopt;
  }
  // Waits until the page file holds `text`; returns the page.
  std::string wait_for_page(const std::string& text, std::chrono::seconds timeout = 30s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string html;
    while ((html = read_text(page)).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      output();
      std::this_thread::sleep_for(50ms);
    }
    return html;
  }
  // The log file's text so far.
  std::string log() { return read_text(state / "papyrn.log"); }
  // Waits for the log file to hold `text`.
  bool wait_for_log(const std::string& text, std::chrono::seconds timeout = 30s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      output();
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Waits for the console to print `text`.
  bool wait_for_output(const std::string& text, std::chrono::seconds timeout = 30s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  int staged_ = 0;
};

}  // namespace dashboard::testing
