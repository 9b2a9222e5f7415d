// Files that must not tear: whole-file reading, atomic replacement, appends that
// either land whole or leave the file as it was, and the change lock of a state
// file, which holds between threads and between processes (the document watcher
// runs the same code in a process of its own).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dashboard::platform {

// How long a replacement waits, by default, for another program to let go of
// its target before it gives up.
inline constexpr std::chrono::milliseconds DEFAULT_REPLACE_PATIENCE{2000};

// The file is held open by another program that shares it with nobody (a
// spreadsheet program keeps an open CSV so on Windows), so it cannot be read,
// replaced or appended to until that program closes it. Never thrown on POSIX,
// where an open file does not stand in a writer's way.
class FileInUse : public std::runtime_error {
 public:
  FileInUse(const std::string& message, std::filesystem::path path)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file's bytes, or nothing when it does not exist; of a file longer than
// `max_bytes` only its first `max_bytes`, the rest unread. Throws
// std::runtime_error when it exists but cannot be read (FileInUse when another
// program holds it).
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::size_t max_bytes = static_cast<std::size_t>(-1));

// What read_regular_file found in place of a regular file: a link, a pipe, a
// device or a directory.
class NotRegularFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// read_file for a file that someone else may swap at any moment (a watched
// folder): opened without following a symbolic link (or, on Windows, a
// junction) and without waiting for a writer (a pipe never blocks the open),
// then read only if what was opened is a regular file. Throws NotRegularFile
// when it is not, else as read_file.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Writes `data` to a temporary file in the same directory and renames it over
// `path`, so a reader sees the old or the new content whole. The directory must
// exist. Throws std::runtime_error on failure, in which case `path` is
// unchanged; FileInUse when another program still held the target after
// `patience` (zero: one attempt). `durable` also flushes the data to the disk
// before the rename (user data); a derived export may skip that.
void replace_file(const std::filesystem::path& path, std::string_view data, bool durable = true,
                  std::chrono::milliseconds patience = DEFAULT_REPLACE_PATIENCE);

// Removes from `dir` what replace_file left there in a process that ended in
// the middle of a rewrite: files named "<target>.tmp-<pid>-<n>" (<pid> and <n>
// decimal) for which `is_target(<target>)` holds, whose process no longer runs
// or started after the file was last written (its id has been reused). The
// file of a rewrite in progress in a running process (this one, or the
// document watcher) stays, and so does every other file. Never throws: what
// cannot be read or removed stays for the next start.
void remove_stale_replacements(const std::filesystem::path& dir,
                               const std::function<bool(std::string_view)>& is_target) noexcept;

// Appends `data` to `path` (created when missing). Throws std::runtime_error
// on failure, after cutting the file back to its old length, so a failed append
// (a full disk, say) never leaves part of `data` behind; FileInUse when another
// program holds the file.
void append_file(const std::filesystem::path& path, std::string_view data);

// Cuts the file at `path` to its first `length` bytes (a file that is no
// longer is left as it is). Throws std::runtime_error on failure.
void truncate_file(const std::filesystem::path& path, std::uint64_t length);

// Creates the parent directory of `path` with all missing parents.
void create_parent_dirs(const std::filesystem::path& path);

// `text` with the platform's line ends, for the files written with them (the
// chat's JSON files, the tools' input files): unchanged on POSIX; on Windows
// every line feed not already after a carriage return becomes CR LF.
std::string with_native_line_ends(std::string_view text);

// Holds the change lock of one file for its lifetime: a mutex within this
// process (paths compared after making them absolute and lexically normal) and
// an exclusive advisory lock on "<file>.lock" beside the file, which other
// processes running this code take too. Creates the file's directory; blocks
// until both are free. Throws std::runtime_error when the lock file cannot be
// opened or locked. Whoever reads, changes and rewrites a file, or appends to
// it, holds its lock around all of that; plain replacement needs none.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::unique_lock<std::mutex> in_process_;
  std::intptr_t handle_;
};

namespace detail {

// The operating system's half of FileLock: opens `lock_path` (created when
// missing) and waits for an exclusive lock on it; returns the handle that
// holds it. Throws std::runtime_error.
std::intptr_t lock_file_exclusive(const std::filesystem::path& lock_path);
// Releases the lock and closes the handle; never throws.
void unlock_file(std::intptr_t handle) noexcept;

}  // namespace detail

}  // namespace dashboard::platform
