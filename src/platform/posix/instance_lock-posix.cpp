// The instance lock on POSIX: flock without waiting.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/files.hpp"
#include "platform/instance_lock.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {

// Takes the lock by holding an open descriptor: the returned object owns it, and its destructor
// closes it, which gives the lock up and leaves the file in place. A lock held through another
// open of the file gives null; other failures throw.
std::unique_ptr<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& lock_path) {
  create_parent_dirs(lock_path);
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path_to_utf8(lock_path) + ": " + std::strerror(errno));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved before close, which may change errno, since it decides between null and a throw.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw std::runtime_error("cannot lock " + path_to_utf8(lock_path) + ": " + std::strerror(error));
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { ::close(static_cast<int>(handle_)); }

}  // namespace dashboard::platform
