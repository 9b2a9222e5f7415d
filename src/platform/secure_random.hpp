// Bytes from the system's cryptographically secure random source, taken from
// the kernel directly: no cryptographic library is loaded or initialised for
// them.
#pragma once

#include <cstddef>

namespace dashboard::platform {

// Fills `n` bytes at `out`. Throws std::runtime_error when the source fails.
void fill_secure_random(unsigned char* out, std::size_t n);

}  // namespace dashboard::platform
