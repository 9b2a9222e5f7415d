// The part of the digest that is the same everywhere: the hexadecimal text.
#include "platform/digest.hpp"

namespace dashboard::platform::detail {

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace dashboard::platform::detail
