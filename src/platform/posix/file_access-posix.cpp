// File access checks on POSIX: no sharing modes, so only readability counts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/file_access.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {

// Answers questions about files by direct system calls, chiefly whether another process of the
// same user holds a file open for writing. OpenFiles::now() walks /proc once and records, by
// device and inode, the descriptors that refer to regular files. open_for_writing() looks a path
// up in that snapshot and reads the access mode from fdinfo only for the matches. A file opened
// after now() is therefore missed, while the mode is as fresh as the question.
bool can_open_unshared(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The access mode of descriptor `fd` of process `pid`, from the "flags:" line
// (octal) of its fdinfo; true when it writes.
bool opened_to_write(const std::string& proc, const char* fd) {
  std::ifstream info(proc + "/fdinfo/" + fd);
  std::string key;
  while (info >> key) {
    if (key == "flags:") {
      std::string octal;
      info >> octal;
      long flags = std::strtol(octal.c_str(), nullptr, 8);
      // The access mode is a field of two bits, not a flag: octal 0100001 masked leaves 1
      // (O_WRONLY), which counts as writing, as does 2 (O_RDWR).
      return (flags & O_ACCMODE) != O_RDONLY;
    }
  }
  // The descriptor or its process may be gone since the snapshot: no "flags:" line means no
  // writer.
  return false;
}

}  // namespace

OpenFiles OpenFiles::now() {
  OpenFiles open;
  Dir procs(::opendir("/proc"));
  if (!procs) return open;
  const uid_t me = ::getuid();
  // This process writes no download: a descriptor it inherited from whoever
  // started it is no writer's.
  const std::string self = std::to_string(::getpid());
  while (dirent* p = ::readdir(procs.get())) {
    if (!all_digits(p->d_name) || p->d_name == self) continue;
    const std::string proc = std::string("/proc/") + p->d_name;
    struct stat owner {};
    if (::stat(proc.c_str(), &owner) != 0 || owner.st_uid != me) continue;
    Dir fds(::opendir((proc + "/fd").c_str()));
    if (!fds) continue;
    while (dirent* f = ::readdir(fds.get())) {
      if (!all_digits(f->d_name)) continue;
      struct stat target {};
      // stat follows the descriptor's link to the open file itself; pipes, sockets and devices are
      // dropped here.
      if (::stat((proc + "/fd/" + f->d_name).c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
      open.by_file_[{target.st_dev, target.st_ino}].push_back({proc, f->d_name});
    }
  }
  return open;
}

bool OpenFiles::open_for_writing(const std::filesystem::path& path) const {
  if (by_file_.empty()) return false;
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  // Device and inode identify the file, so a writer that opened it through another hard link is
  // found too.
  auto it = by_file_.find({file.st_dev, file.st_ino});
  if (it == by_file_.end()) return false;
  for (const Descriptor& d : it->second) {
    if (opened_to_write(d.proc, d.fd.c_str())) return true;
  }
  return false;
}

bool is_hidden_file(const std::filesystem::path&) { return false; }

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void sync_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path_to_utf8(path) + ": " + std::strerror(errno));
  int r = ::fsync(fd);
  // Kept before close, which may overwrite errno.
  int error = errno;
  ::close(fd);
  if (r != 0) throw std::runtime_error("cannot flush " + path_to_utf8(path) + ": " + std::strerror(error));
}

}  // namespace dashboard::platform
