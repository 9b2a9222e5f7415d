// File access checks on POSIX: no sharing modes, so only readability counts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/file_access.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {

bool can_open_unshared(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

bool is_hidden_file(const std::filesystem::path&) { return false; }

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void sync_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path_to_utf8(path) + ": " + std::strerror(errno));
  int r = ::fsync(fd);
  int error = errno;
  ::close(fd);
  if (r != 0) throw std::runtime_error("cannot flush " + path_to_utf8(path) + ": " + std::strerror(error));
}

}  // namespace dashboard::platform
