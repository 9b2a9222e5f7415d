// The document watcher's own settings, read once at start beside the
// dashboard's: the folders it watches, and the AI that analyses documents,
// which is the chat's code with the summary provider's command-line tool.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.hpp"

namespace dashboard::watcher {

// How papyrn was started: with its lines on the console; in the background at
// login (--background: its lines in the log file only); or as the watcher of
// the dashboard window that started it (--child: no server, the log file only,
// and it ends when the window does).
enum class RunMode { console, background, child };

// "console", "background", "child".
std::string_view run_mode_name(RunMode mode);

struct WatcherSettings {
  common::Settings dashboard;
  // PAPYRN_WATCH_DIR, split on the system's path-list separator; when it is
  // not set, the user's Downloads folder.
  std::vector<std::filesystem::path> watch_dirs;
  // The folder is the Downloads default, which holds whatever the user
  // downloads: only HWP, HWPX and PDF files are taken there, a document that
  // reads as no kind of 공문 (기타) goes to no AI, and the folder is never made.
  bool downloads_default = false;
  RunMode mode = RunMode::console;
  // The directory of the database: the ledger, the kept originals and the
  // converted texts live here.
  std::filesystem::path state_dir;
  // PAPYRN_AI_BACKEND: "cli" (default) or "api".
  std::string ai_backend = "cli";
  // PAPYRN_AI_ANALYSIS: "auto" (default), "1" or "0".
  std::string ai_analysis = "auto";
  // PAPYRN_NOTIFY: desktop notifications of new 공문 and deadlines, "1"
  // (default) or "0".
  bool notify = true;
  // The chat settings with PAPYRN_AI_PROVIDER's tool as the command-line
  // tool (PAPYRN_AI_EXECUTABLE, else that provider's own command), no tools.
  common::ChatSettings ai;
  // --all: also the files older than a week that the first start left.
  bool all = false;
};

// The directory of the database, where the watcher keeps its state.
std::filesystem::path watcher_state_dir(const common::Settings& dashboard);

// That directory as far as it can be told when the settings could not be read
// (where the log of that refusal goes): the folder of PAPYRN_DASHBOARD_DB, else
// the default state folder below the program.
std::filesystem::path watcher_state_dir_without_settings();

// Reads the watcher's variables; `dashboard` is the record already read.
// Throws std::runtime_error on a value it cannot use, naming the variable.
WatcherSettings watcher_settings_from_environment(const common::Settings& dashboard);

// True iff the analysis would hand the document to agy, which takes its input
// only on its command line, where every process of the machine can read it.
bool puts_document_on_command_line(const WatcherSettings& settings);

// Whether the analysis runs: "1" on, "0" off, "auto" when the backend is
// usable (its command found as the system would start it, or its API key set);
// never with agy's command line, which would carry the document.
bool analysis_enabled(const WatcherSettings& settings);

// Whether the analysis runs and, for the page and the console, what runs it
// (the command, or "API <format>") or why it does not and how to turn it on,
// in Korean.
struct AnalysisState {
  bool on = false;
  std::string why;
};
AnalysisState analysis_state(const WatcherSettings& settings);

}  // namespace dashboard::watcher
