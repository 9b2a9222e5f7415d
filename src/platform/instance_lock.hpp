// One program per state directory: an exclusive lock on a file that the
// system releases when the process ends in any way, kill -9 and power cut
// included (flock on POSIX, LockFileEx on Windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace dashboard::platform {

class InstanceLock {
 public:
  // The lock on `lock_path` (created when missing, with its directory), or
  // nothing when another process holds it. Throws std::runtime_error when the
  // file cannot be opened.
  static std::unique_ptr<InstanceLock> try_acquire(const std::filesystem::path& lock_path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace dashboard::platform
