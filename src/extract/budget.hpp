// The one place where the limits of a file's reading are kept: every reader
// counts what it inflates, unpacks and writes out, and asks for the time, here;
// past a limit the reading ends as a failure with a Korean reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "extract/extract.hpp"

namespace dashboard::extract {

class Budget {
 public:
  explicit Budget(const Limits& limits);

  const Limits& limits() const { return limits_; }
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  // What is left of the time, at least zero.
  std::chrono::milliseconds time_left() const;

  // Each throws Failure once its limit is passed.
  void check_time() const;
  void add_expanded(std::uint64_t bytes);
  void add_output(std::size_t chars);

  std::uint64_t expanded_left() const { return limits_.max_expanded_bytes - expanded_; }

 private:
  Limits limits_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t expanded_ = 0;
  std::size_t output_ = 0;
};

}  // namespace dashboard::extract
