// The secure random source on Windows: BCryptGenRandom with the system's
// preferred generator.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "platform/secure_random.hpp"

namespace dashboard::platform {

void fill_secure_random(unsigned char* out, std::size_t n) {
  while (n > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 20));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      throw std::runtime_error("no secure random bytes to be had");
    }
    out += chunk;
    n -= chunk;
  }
}

}  // namespace dashboard::platform
