// The secure random source on Linux: getrandom(2) from the kernel's pool,
// waiting only while the pool is not yet initialised at boot.
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "platform/secure_random.hpp"

namespace dashboard::platform {

void fill_secure_random(unsigned char* out, std::size_t n) {
  while (n > 0) {
    // A call may return fewer bytes than asked for (above 256, or when a
    // signal arrives): the rest is asked for again.
    ssize_t got = ::getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no secure random bytes to be had");
    }
    out += got;
    n -= static_cast<std::size_t>(got);
  }
}

}  // namespace dashboard::platform
