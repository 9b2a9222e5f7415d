// A private temporary directory that lives as long as its owner: created in the
// system's temporary directory with a given prefix, this process's id and a
// random part, removed with everything in it when the owner goes out of scope,
// on every path. What a killed process left is removed by a later start
// (remove_stale_temp_dirs), never while its process runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::platform {

class TempDir {
 public:
  // Creates <system temporary directory>/<prefix><process id>-<random part>,
  // readable by this user only. Throws std::system_error when it cannot be
  // created.
  explicit TempDir(std::string_view prefix);
  // Removes the directory and its contents; never throws (a directory that
  // cannot be removed is left behind).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The process id in `name` when it is the name of a TempDir made with
// `prefix`; nothing for every other name.
std::optional<long long> temp_dir_process(std::string_view name, std::string_view prefix);

// Removes from the system's temporary directory the TempDirs made with one of
// `prefixes` that processes of this user left when they ended without removing
// them (killed, or the machine switched off): those whose process no longer
// runs, or whose id now belongs to a process started after the directory last
// changed. A running process's directory is never touched, nor another user's,
// nor a link. Never throws: what cannot be removed stays for the next start.
void remove_stale_temp_dirs(const std::vector<std::string_view>& prefixes) noexcept;

namespace detail {

// Whether `path` is a directory of this user's, not a link to one: on POSIX
// one this user owns; on Windows every directory in the user's own temporary
// directory is, and a junction is a link.
bool is_own_directory(const std::filesystem::path& path) noexcept;

}  // namespace detail

}  // namespace dashboard::platform
