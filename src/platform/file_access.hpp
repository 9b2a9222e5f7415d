// What the document watcher asks of a file beyond reading it: whether its
// writer has let go of it, and flushing what was appended to it to the disk.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dashboard::platform {

// True iff the file can be opened for reading without sharing it: on
// Windows, no other program has it open (a download or a copy still being
// written). POSIX has no such lock; there it is true for a readable file.
bool can_open_unshared(const std::filesystem::path& path);

// The files that other processes of this user hold open, as the system showed
// them when the snapshot was made: on Linux one walk over the descriptors in
// /proc (this process's own are left out: it writes no file it watches).
// Empty where that cannot be told (Windows, where can_open_unshared says it; a
// system without /proc).
class OpenFiles {
 public:
  static OpenFiles now();
  // True iff one of the descriptors names this file (same device and inode)
  // and was opened to write.
  bool open_for_writing(const std::filesystem::path& path) const;

 private:
  struct Descriptor {
    std::string proc;  // /proc/<pid>
    std::string fd;
  };
  std::map<std::pair<unsigned long long, unsigned long long>, std::vector<Descriptor>> by_file_;
};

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
