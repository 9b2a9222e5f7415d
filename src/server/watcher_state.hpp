// The document watcher's state file, papyrn-watcher.json beside the database:
// the watcher rewrites it whole every few seconds, the server reads it for the
// page. The reader never throws for what the file holds, and a file left behind
// by a watcher that ended, or whose process id another program now has, never
// reads as a running watcher.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::server {

// Times are local wall-clock ISO-8601 to the second without a zone
// (common::local_iso_timestamp), empty when there is none.
struct WatcherState {
  long long pid = 0;
  std::string started_at;
  std::string heartbeat;  // rewritten every HEARTBEAT_INTERVAL
  std::vector<std::string> folders;
  // How it runs: "console", "background" (at login, no window) or "child"
  // (the dashboard window's own, ending with it).
  std::string mode;
  // The folder is the user's Downloads folder because no folder was set.
  bool downloads_default = false;
  bool ai_on = false;
  // On: what runs the analyses (the command, or "API <format>"); off: why, in Korean.
  std::string ai_why;
  long long waiting_new = 0;      // analyses queued for new documents
  long long waiting_backlog = 0;  // analyses queued for older documents
  std::string analysing;          // file name of the analysis under way
  std::string last_arrival;
};

// How often the watcher rewrites its heartbeat, and how old the heartbeat may
// be for the watcher to count as running.
inline constexpr std::chrono::seconds HEARTBEAT_INTERVAL{10};
inline constexpr std::chrono::seconds HEARTBEAT_LIMIT{30};

// <directory of DB_PATH>/papyrn-watcher.json
std::filesystem::path watcher_state_path(const common::Settings& settings);

// Replaces the file whole, creating its directory when missing. Throws
// std::runtime_error when it cannot be written.
void write_watcher_state(const std::filesystem::path& path, const WatcherState& state);

// Nothing when the file is missing, cannot be read, is too large for a state
// file or holds no JSON object. Of an object every key that is missing or of
// another type keeps its default; other keys are ignored. Never throws.
std::optional<WatcherState> read_watcher_state(const std::filesystem::path& path) noexcept;

// True iff the heartbeat is at most HEARTBEAT_LIMIT from `now` by the local
// clock (either way: a clock set back a little does not stop the watcher), and
// the process with that pid runs and started no later than started_at, with a
// second or two allowed for coarse start times, so a pid handed out again to
// another program does not count. Unreadable times count as not running.
bool watcher_running(const WatcherState& state, std::chrono::system_clock::time_point now);

// The state as the page polls it: running, then what the page shows, in this
// order; `pid`, `started_at` and `heartbeat` stay in the file.
common::Json watcher_state_json(const WatcherState& state, std::chrono::system_clock::time_point now);

}  // namespace dashboard::server
