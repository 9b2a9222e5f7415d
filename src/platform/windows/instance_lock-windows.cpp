// The instance lock on Windows: LockFileEx without waiting.
#include <windows.h>

#include <stdexcept>

#include "platform/files.hpp"
#include "platform/instance_lock.hpp"
#include "platform/paths.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {

// Takes an exclusive lock on the lock file and keeps it for the life of the returned object. The
// file is opened with full sharing, so a second instance can open it too and the contest is
// decided by LockFileEx. A lock held elsewhere gives null, other failures throw. On success
// release() passes the open handle to the object; otherwise it would be closed on return and the
// lock lost.
std::unique_ptr<InstanceLock> InstanceLock::try_acquire(const std::filesystem::path& lock_path) {
  create_parent_dirs(lock_path);
  detail::UniqueHandle file(::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw detail::last_win32_error("cannot open " + path_to_utf8(lock_path));
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole_file)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
    throw detail::win32_error(error, "cannot lock " + path_to_utf8(lock_path));
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(reinterpret_cast<std::intptr_t>(file.release())));
}

InstanceLock::~InstanceLock() {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  // The range, from offset 0, must match the one locked in try_acquire.
  OVERLAPPED whole_file{};
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole_file);
  ::CloseHandle(file);
}

}  // namespace dashboard::platform
