// File operations on POSIX. Replacement goes through a uniquely named temporary
// file in the target's directory, flushed before the rename, so the target is
// never torn; an append that fails is cut back with ftruncate; the change lock
// is flock on a lock file, released by the kernel if the process dies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {
namespace {

std::runtime_error io_error(const std::string& what, const std::filesystem::path& path) {
  return std::runtime_error(what + " " + path_to_utf8(path) + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void write_all(int fd, std::string_view data, const std::filesystem::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io_error("cannot write", path);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Room for the whole file is taken at once where its size is known, so that a
// large file is not held twice while the string doubles.
std::string read_all(int fd, std::size_t max_bytes, const std::filesystem::path& path) {
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), max_bytes));
  }
  char buffer[65536];
  while (out.size() < max_bytes) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io_error("cannot read", path);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw io_error("cannot open", path);
  }
  return read_all(fd.get(), max_bytes, path);
}

// O_NOFOLLOW refuses a link as the last part of the name (ELOOP); O_NONBLOCK
// lets the open of a pipe return at once instead of waiting for a writer;
// O_NOCTTY keeps a terminal device from becoming ours.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    if (errno == ELOOP) throw NotRegularFile("not a regular file (a link): " + path_to_utf8(path));
    throw io_error("cannot open", path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw io_error("cannot look at", path);
  if (!S_ISREG(st.st_mode)) throw NotRegularFile("not a regular file: " + path_to_utf8(path));
  return read_all(fd.get(), max_bytes, path);
}

void truncate_file(const std::filesystem::path& path, std::uint64_t length) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) throw io_error("cannot open", path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw io_error("cannot look at", path);
  if (static_cast<std::uint64_t>(st.st_size) <= length) return;
  while (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) throw io_error("cannot cut", path);
  }
}

// An open file never stands in a rename's way here: nothing to wait for.
void replace_file(const std::filesystem::path& path, std::string_view data, bool durable,
                  std::chrono::milliseconds) {
  static std::atomic<unsigned long> counter{0};
  std::filesystem::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  {
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw io_error("cannot create", tmp);
    try {
      write_all(fd.get(), data, tmp);
      if (durable && ::fsync(fd.get()) != 0) throw io_error("cannot flush", tmp);
    } catch (...) {
      ::unlink(tmp.c_str());
      throw;
    }
    if (::close(fd.release()) != 0) {
      ::unlink(tmp.c_str());
      throw io_error("cannot close", tmp);
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    auto error = io_error("cannot replace", path);
    ::unlink(tmp.c_str());
    throw error;
  }
}

// Not O_APPEND: the old length is needed to undo a short write, and the
// caller's change lock already keeps every other writer out.
void append_file(const std::filesystem::path& path, std::string_view data) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw io_error("cannot open", path);
  off_t old_length = ::lseek(fd.get(), 0, SEEK_END);
  if (old_length < 0) throw io_error("cannot seek in", path);
  try {
    write_all(fd.get(), data, path);
  } catch (...) {
    while (::ftruncate(fd.get(), old_length) != 0 && errno == EINTR) {
    }
    throw;
  }
}

std::string with_native_line_ends(std::string_view text) { return std::string(text); }

namespace detail {

std::intptr_t lock_file_exclusive(const std::filesystem::path& lock_path) {
  Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw io_error("cannot open", lock_path);
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw io_error("cannot lock", lock_path);
  }
  return fd.release();
}

void unlock_file(std::intptr_t handle) noexcept { ::close(static_cast<int>(handle)); }

}  // namespace detail

}  // namespace dashboard::platform
