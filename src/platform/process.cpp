// What both systems' command runners share.
#include "platform/process.hpp"

namespace dashboard::platform::detail {
namespace {

// Turns a time-out in seconds into a steady-clock deadline, settling the extremes before any
// conversion to clock ticks.
constexpr double UNBOUNDED_SECONDS = 1e9;

}  // namespace

std::chrono::steady_clock::time_point deadline_after(std::chrono::duration<double> timeout) {
  using Clock = std::chrono::steady_clock;
  double seconds = timeout.count();
  // Negated so that NaN, which compares false with everything, lands here too.
  if (!(seconds < UNBOUNDED_SECONDS)) return Clock::time_point::max();
  if (seconds <= 0) return Clock::now();
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
}

}  // namespace dashboard::platform::detail
