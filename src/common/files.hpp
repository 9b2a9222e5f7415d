// Whole-file reading and the atomic replacement of files that must not tear:
// a reader sees either the old or the new content, never a mix.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace dashboard::common {

// The file's bytes, or nothing when it does not exist. Throws
// std::runtime_error when it exists but cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Writes `data` to a temporary file in the same directory and renames it over
// `path`. The directory must exist. Throws std::runtime_error on failure, in
// which case `path` is unchanged. `durable` also flushes the data to the disk
// before the rename (user data); a derived export may skip that.
void replace_file(const std::filesystem::path& path, std::string_view data, bool durable = true);

// Appends `data` to `path` (created when missing). Throws on failure.
void append_file(const std::filesystem::path& path, std::string_view data);

// Creates the parent directory of `path` with all missing parents.
void create_parent_dirs(const std::filesystem::path& path);

// The mutex that serialises changes of one file within this process; paths are
// compared after making them absolute and lexically normal.
std::mutex& file_lock(const std::filesystem::path& path);

}  // namespace dashboard::common
