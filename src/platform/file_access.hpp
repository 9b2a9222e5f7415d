// What the document watcher asks of a file beyond reading it: whether its
// writer has let go of it, and flushing what was appended to it to the disk.
#pragma once

#include <filesystem>

namespace dashboard::platform {

// True iff the file can be opened for reading without sharing it: on
// Windows, no other program has it open (a download or a copy still being
// written). POSIX has no such lock; there it is true for a readable file.
bool can_open_unshared(const std::filesystem::path& path);

// True iff the system marks the file hidden (Windows' hidden or system
// attribute). POSIX has only the leading dot, which the name shows: false.
bool is_hidden_file(const std::filesystem::path& path);

// True iff the directory entry `path` is itself a symbolic link, or on Windows
// a junction (a mount point); what it points to is never looked at. Other
// reparse points of Windows (cloud placeholders, deduplicated files) are plain
// files. False when there is no such entry.
bool is_link(const std::filesystem::path& path);

// Flushes the file's data to the disk, so that what was appended survives a
// power cut. Throws std::runtime_error on failure.
void sync_file(const std::filesystem::path& path);

}  // namespace dashboard::platform
