// SHA-256 through OpenSSL's one-shot digest.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/digest.hpp"

namespace dashboard::platform {

// Hashes the bytes in one call, throws if OpenSSL reports failure, and turns only the bytes it
// filled in, 32 of the buffer, into hex.
std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return detail::hex(digest, length);
}

}  // namespace dashboard::platform
