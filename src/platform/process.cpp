// What both systems' command runners share.
#include "platform/process.hpp"

namespace dashboard::platform {

namespace {

// Some systems give start times in whole seconds.
constexpr std::chrono::seconds START_TIME_MARGIN{2};

}  // namespace

bool ended_since(long long pid, std::filesystem::file_time_type changed) {
  std::optional<std::chrono::system_clock::time_point> started = process_start_time(pid);
  if (!started) return true;
  // The margin favours "still the same process": with a change at 12:00:00, a start at 12:00:02
  // gives false and one at 12:00:03 true. A start of time_point::min() gives false as well.
  return *started > std::chrono::file_clock::to_sys(changed) + START_TIME_MARGIN;
}

}  // namespace dashboard::platform

namespace dashboard::platform::detail {
namespace {

// In nanoseconds this is 1e18, well below the 9.2e18 or so that a signed 64-bit count holds.
constexpr double UNBOUNDED_SECONDS = 1e9;

}  // namespace

std::chrono::steady_clock::time_point deadline_after(std::chrono::duration<double> timeout) {
  using Clock = std::chrono::steady_clock;
  double seconds = timeout.count();
  // Written as a negation because every comparison with NaN is false, so NaN lands here too.
  if (!(seconds < UNBOUNDED_SECONDS)) return Clock::time_point::max();
  if (seconds <= 0) return Clock::now();
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
}

bool wrote_too_much(const RunOptions& options) noexcept {
  std::uintmax_t total = 0;
  for (const std::filesystem::path& file : options.watched_files) {
    total += size_now(file);
    // Reaching the cap exactly is still allowed.
    if (total > options.max_written_bytes) return true;
  }
  return false;
}

}  // namespace dashboard::platform::detail
