// On POSIX a process is gone when signal 0 can no longer reach it.
#include <signal.h>

#include <thread>

#include "support/process_probe.hpp"

namespace dashboard::testing {

bool process_gone(int pid, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit;;) {
    if (::kill(pid, 0) != 0) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace dashboard::testing
