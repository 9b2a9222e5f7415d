// The two primitives of the page token: bytes from the system's
// cryptographically secure random source, and a comparison whose duration does
// not depend on where the inputs differ.
#pragma once

#include <cstddef>
#include <string_view>

namespace dashboard::platform {

// Fills `n` bytes at `out`. Throws std::runtime_error when the source fails.
void fill_secure_random(unsigned char* out, std::size_t n);

// True iff `a` and `b` hold the same bytes. REQUIRES: a.size() == b.size();
// the time taken depends on the length only.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace dashboard::platform
