// What every extraction fuzz target checks of a result, whatever the input:
// valid UTF-8 everywhere, a reason exactly when the status is not ok, text only
// with ok or no_text, and text already in its normal form.
#pragma once

#include "extract/extract.hpp"
#include "extract/normalize.hpp"
#include "fuzz_support.hpp"

namespace dashboard::fuzz {

// Limits within libFuzzer's own time-out and memory cap, so a slow or big
// input ends as a result, which is what is checked.
inline extract::Options reader_options() {
  extract::Options options;
  options.limits.max_expanded_bytes = 64u << 20;
  options.limits.max_time = std::chrono::seconds(10);
  return options;
}

inline void check_result(const extract::Result& r) {
  check(common::is_valid_utf8(r.text), "the text is not valid UTF-8", r.text);
  check(common::is_valid_utf8(r.reason), "the reason is not valid UTF-8", r.reason);
  check((r.status == extract::Status::ok) == r.reason.empty(), "a reason without a failure, or none with one",
        r.reason);
  check(r.text.empty() || r.status == extract::Status::ok || r.status == extract::Status::no_text,
        "a failed reading returned text", r.text);
  check(extract::normalize_text(r.text) == r.text, "the text is not in its normal form", r.text);
}

}  // namespace dashboard::fuzz
