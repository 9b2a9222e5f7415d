// Whether a process that a test saw start has ended, asked of the system
// directly (the tests' fake tools report their process ids).
#pragma once

#include <chrono>

namespace dashboard::testing {

// True once no process with this id runs any more, waiting at most `limit`.
bool process_gone(int pid, std::chrono::milliseconds limit);

}  // namespace dashboard::testing
