// The limits of one file's reading, counted as the readers go.
#include "extract/budget.hpp"

#include <algorithm>
#include <cassert>
#include <string>

#include "extract/format.hpp"

namespace dashboard::extract {

using Clock = std::chrono::steady_clock;

Budget::Budget(const Limits& limits) : limits_(limits), deadline_(Clock::now() + limits.max_time) {}

std::chrono::milliseconds Budget::time_left() const {
  // The cast cuts toward zero, so within the last millisecond this is already 0 while check_time
  // still passes; past the deadline the negative difference is raised to 0.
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
  // Compared with what is left, since adding first could wrap on a huge count. With a limit of 100
  // and 90 counted, 10 more pass, while 11 throw and leave the count at 90.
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

bool Budget::try_hold(std::uint64_t bytes) {
  if (bytes > held_left()) return false;
  held_ += bytes;
  peak_held_ = std::max(peak_held_, held_);
  return true;
}

void Budget::hold(std::uint64_t bytes) {
  if (!try_hold(bytes)) fail_held();
}

void Budget::release(std::uint64_t bytes) {
  assert(bytes <= held_);
  held_ -= bytes;
}

void Budget::fail_held() const {
  throw Failure(Status::failed, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (" +
                                    std::to_string(limits_.max_held_bytes >> 20) + "MB 한도 초과)");
}

Hold::Hold(Budget& budget, std::uint64_t bytes) : budget_(&budget), bytes_(0) {
  budget.hold(bytes);
  bytes_ = bytes;
}

// Only the difference is moved, and bytes_ changes after hold has succeeded, so a throw leaves the
// destructor giving back exactly what was held.
void Hold::set(std::uint64_t bytes) {
  if (bytes > bytes_) {
    budget_->hold(bytes - bytes_);
  } else {
    budget_->release(bytes_ - bytes);
  }
  bytes_ = bytes;
}

void grow_held(std::string& text, std::size_t size, Hold& hold) {
  const std::uint64_t old = text.capacity();
  // The new buffer may take what is left beside the old one, which stays
  // until the bytes have moved.
  const std::uint64_t free = hold.budget().held_left() + hold.bytes();
  // With 40 bytes held for the old buffer and 100 left, free is 140 and room 100: a size of 50
  // gets a target of 80, and 120 are held while both buffers exist. With 60 left, the target is
  // 60.
  const std::uint64_t room = free > old ? free - old : 0;
  if (size > room) hold.budget().fail_held();
  const std::size_t target = std::max<std::size_t>(size, static_cast<std::size_t>(std::min(2 * old, room)));
  hold.set(old + target);
  // Reserved from empty, a string takes exactly what it is asked for; grown
  // in place it would take at least twice what it had.
  std::string grown;
  grown.reserve(target);
  grown.append(text);
  text.swap(grown);
  hold.set(text.capacity());
}

void free_held(std::string& text, Hold& hold) {
  // The swap hands the buffer to a temporary that dies here; clear() would keep the capacity.
  std::string().swap(text);
  hold.set(0);
}

void replace_held(std::string& text, Hold& hold, std::string&& fresh, Hold& fresh_hold) {
  free_held(text, hold);
  text.swap(fresh);
  std::string().swap(fresh);
  // Given up before `hold` takes it over: the other way round the one buffer would be counted
  // twice and could fail near the limit.
  fresh_hold.set(0);
  hold.set(text.capacity());
}

}  // namespace dashboard::extract
