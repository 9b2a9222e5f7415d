// The one place where the limits of a file's reading are kept: every reader
// counts what it inflates, unpacks and writes out, and asks for the time, here;
// and every buffer that grows with the file (the file itself, its tables, a
// section's stream, an unpacked entry, a parsed XML tree, the text) is held
// here before it is made and given back when it is freed, so that what the
// reading holds at once stays within its limit. Past a limit the reading ends
// as a failure with a Korean reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "extract/extract.hpp"

namespace dashboard::extract {

class Budget {
 public:
  explicit Budget(const Limits& limits);
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  const Limits& limits() const { return limits_; }
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  // What is left of the time, at least zero.
  std::chrono::milliseconds time_left() const;

  // Each throws Failure once its limit is passed.
  void check_time() const;
  void add_expanded(std::uint64_t bytes);
  void add_output(std::size_t chars);

  std::uint64_t expanded_left() const { return limits_.max_expanded_bytes - expanded_; }
  std::size_t output_left() const { return limits_.max_output_chars - output_; }

  // Memory held at once. hold throws Failure, holding nothing more, when
  // `bytes` more would pass the limit; try_hold returns false instead.
  void hold(std::uint64_t bytes);
  bool try_hold(std::uint64_t bytes);
  void release(std::uint64_t bytes);
  std::uint64_t held() const { return held_; }
  std::uint64_t held_left() const { return limits_.max_held_bytes - held_; }
  // The most held at once so far.
  std::uint64_t peak_held() const { return peak_held_; }
  // The failure of a reading that needs more memory than the limit.
  [[noreturn]] void fail_held() const;

 private:
  Limits limits_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t expanded_ = 0;
  std::size_t output_ = 0;
  std::uint64_t held_ = 0;
  std::uint64_t peak_held_ = 0;
};

// The memory of one buffer, held against a budget for as long as this lives
// and given back when it ends. Moves; never copies.
class Hold {
 public:
  // Throws Failure when `bytes` do not fit.
  explicit Hold(Budget& budget, std::uint64_t bytes = 0);
  ~Hold() { budget_->release(bytes_); }
  Hold(Hold&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.bytes_ = 0; }
  Hold& operator=(Hold&&) = delete;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // Holds `bytes` from now on instead of what it held. Throws Failure, still
  // holding what it held, when they do not fit.
  void set(std::uint64_t bytes);
  std::uint64_t bytes() const { return bytes_; }
  Budget& budget() const { return *budget_; }

 private:
  Budget* budget_;
  std::uint64_t bytes_;
};

// Makes room in `text` for `size` bytes in all, `hold` holding the string's
// capacity and nothing else. Room grows geometrically within what the budget
// has left, and is held before it is made, beside the old buffer while the
// bytes move. Throws Failure, `text` unchanged, when `size` does not fit.
void grow_held(std::string& text, std::size_t size, Hold& hold);
inline void reserve_held(std::string& text, std::size_t size, Hold& hold) {
  if (size > text.capacity()) grow_held(text, size, hold);
}

// Frees the string's memory and what `hold` held for it.
void free_held(std::string& text, Hold& hold);

// Puts `fresh`, whose memory `fresh_hold` holds, in the place of `text`: the
// old text is freed, and `hold` holds the new one instead of `fresh_hold`.
void replace_held(std::string& text, Hold& hold, std::string&& fresh, Hold& fresh_hold);

}  // namespace dashboard::extract
