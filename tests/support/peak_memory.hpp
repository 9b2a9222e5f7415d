// The most memory a child process held, as the system counted it: for the
// tests that check what a program may hold at once on hostile input. POSIX
// only (GNU time's figure of the one program); the Windows tests that would
// need it skip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dashboard::testing {

struct PeakRun {
  int exit_code = -1;           // 128 + the signal when a signal ended it
  std::uint64_t peak_bytes = 0;  // its largest resident set
  std::string output;           // its standard output
};

// True iff GNU time, which run_for_peak measures with, is installed.
bool can_measure_peaks();

// Runs `argv` to its end, standard input from /dev/null.
PeakRun run_for_peak(const std::vector<std::string>& argv);

}  // namespace dashboard::testing
