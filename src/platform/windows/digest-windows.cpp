// SHA-256 through CNG: the algorithm provider, a hash object fed in pieces of
// at most ULONG_MAX bytes, and its result.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/digest.hpp"

namespace dashboard::platform {

// Feeds the data through one hash object and returns the digest as text from detail::hex. After
// the provider is open, failures only clear a flag, so that both handles are released before the
// throw.
std::string sha256_hex(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw std::runtime_error("cannot open the SHA-256 provider");
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  bool ok = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // Empty data skips the loop and still gets its valid digest.
  while (ok && !data.empty()) {
    // With a 32-bit ULONG, 5368709120 bytes go in as 4294967295 and then 1073741825.
    ULONG n = static_cast<ULONG>(std::min<std::size_t>(data.size(), ULONG_MAX));
    ok = BCRYPT_SUCCESS(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), n, 0));
    data.remove_prefix(n);
  }
  ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
  // Null when creating the hash failed.
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw std::runtime_error("SHA-256 failed");
  return detail::hex(digest, sizeof digest);
}

}  // namespace dashboard::platform
