// The page token's primitives on POSIX, from OpenSSL: RAND_bytes and
// CRYPTO_memcmp.
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "platform/secure_random.hpp"

namespace dashboard::platform {

void fill_secure_random(unsigned char* out, std::size_t n) {
  if (n > INT_MAX || RAND_bytes(out, static_cast<int>(n)) != 1) {
    throw std::runtime_error("no secure random bytes to be had");
  }
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace dashboard::platform
