// Page token generation and comparison through OpenSSL.
#include "server/page_token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace dashboard::server {

std::string make_page_token() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random bytes for the page token");
  unsigned char encoded[4 * sizeof bytes / 3 + 4];
  int n = EVP_EncodeBlock(encoded, bytes, sizeof bytes);
  std::string token(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n));
  for (char& c : token) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!token.empty() && token.back() == '=') token.pop_back();
  return token;
}

bool token_matches(std::string_view given, std::string_view token) {
  if (given.empty() || given.size() != token.size()) return false;
  return CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace dashboard::server
