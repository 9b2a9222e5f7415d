// The limits of one file's reading, counted as the readers go.
#include "extract/budget.hpp"

#include <algorithm>
#include <string>

#include "extract/format.hpp"

namespace dashboard::extract {

using Clock = std::chrono::steady_clock;

// The time starts running at construction, not at the first read. The steady clock keeps the
// deadline unaffected by changes to the system time.
Budget::Budget(const Limits& limits) : limits_(limits), deadline_(Clock::now() + limits.max_time) {}

std::chrono::milliseconds Budget::time_left() const {
  // The cast drops fractions, so zero can be returned just before check_time starts to throw.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  return std::max(left, std::chrono::milliseconds::zero());
}

void Budget::check_time() const {
  if (Clock::now() >= deadline_) {
    throw Failure(Status::failed, "문서를 읽는 데 시간이 너무 오래 걸립니다 (" +
                                      std::to_string(limits_.max_time.count() / 1000) + "초 초과)");
  }
}

void Budget::add_expanded(std::uint64_t bytes) {
  // Comparing with the remainder avoids an overflowing sum. The total grows only after the check,
  // so it stays within the limit and the subtraction cannot wrap: at 90 of 100, 10 passes and 11
  // throws.
  if (bytes > limits_.max_expanded_bytes - expanded_) {
    throw Failure(Status::failed, "압축을 풀면 너무 커지는 파일입니다 (" +
                                      std::to_string(limits_.max_expanded_bytes >> 20) + "MB 초과)");
  }
  expanded_ += bytes;
}

void Budget::add_output(std::size_t chars) {
  if (chars > limits_.max_output_chars - output_) {
    throw Failure(Status::failed, "문서의 글자가 너무 많습니다 (" +
                                      std::to_string(limits_.max_output_chars / 10'000) + "만 자 초과)");
  }
  output_ += chars;
}

}  // namespace dashboard::extract
