// Page token generation over the platform's secure random source, and its
// comparison in constant time; the URL-safe base64 is written out here.
#include "server/page_token.hpp"

#include "platform/secure_random.hpp"

namespace dashboard::server {
namespace {

constexpr std::size_t TOKEN_BYTES = 24;
constexpr std::string_view URL_SAFE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// 24 bytes are eight whole groups of three: no padding ever arises.
static_assert(TOKEN_BYTES % 3 == 0);

// True iff `a` and `b` hold the same bytes, looking at every byte whatever it
// finds, so the time taken tells nothing of where they differ. REQUIRES:
// a.size() == b.size().
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // volatile: the compiler may not stop at the first difference.
  volatile unsigned char differences = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differences = differences | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differences == 0;
}

}  // namespace

std::string make_page_token() {
  unsigned char bytes[TOKEN_BYTES];
  platform::fill_secure_random(bytes, sizeof bytes);
  std::string token;
  for (std::size_t i = 0; i < TOKEN_BYTES; i += 3) {
    unsigned group = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) token += URL_SAFE_ALPHABET[(group >> shift) & 63];
  }
  return token;
}

bool token_matches(std::string_view given, std::string_view token) {
  if (given.empty() || given.size() != token.size()) return false;
  return equal_in_constant_time(given, token);
}

}  // namespace dashboard::server
