// The page token's primitives on Windows: BCryptGenRandom with the system's
// preferred generator, and a comparison that looks at every byte whatever it finds.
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

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // volatile: the compiler may not stop at the first difference.
  volatile unsigned char differences = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differences = differences | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differences == 0;
}

}  // namespace dashboard::platform
