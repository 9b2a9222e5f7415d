// The watcher's log file, <state>/papyrn.log: every line the watcher says,
// with the local date and time before it, so a user can send what happened
// even when no console showed it. It stays small: past its limit it becomes
// papyrn.log.1 and a new one starts, so there are never more than two files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>

namespace dashboard::watcher {

// <state_dir>/papyrn.log, kept to LOG_FILE_LIMIT: when a line would pass it the file becomes papyrn.log.1
// (replacing the older one) and a new one starts; so at most two files of a few MB.
inline constexpr std::uintmax_t LOG_FILE_LIMIT = 2u << 20;
std::filesystem::path log_file_path(const std::filesystem::path& state_dir);

// A stream whose every line is appended to the log file with the local date and time before it
// ("2027-01-04 09:30:00  <line>"), flushed at each line end, and, when `console` is given, written there as it
// stands. Thread-safe per line (the watcher writes from several threads, each line under its own lock today).
// A log file that cannot be opened or written never stops the program: the console still gets the line.
std::unique_ptr<std::ostream> open_log_stream(const std::filesystem::path& state_dir, std::ostream* console);

}  // namespace dashboard::watcher
