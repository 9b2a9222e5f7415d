// On Windows a process is gone when it cannot be opened or has signalled its end.
#include <windows.h>

#include "support/process_probe.hpp"

namespace dashboard::testing {

bool process_gone(int pid, std::chrono::milliseconds limit) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return true;
  bool ended = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

}  // namespace dashboard::testing
