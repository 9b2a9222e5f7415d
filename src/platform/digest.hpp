// SHA-256, for telling apart the contents of files: OpenSSL on POSIX, the
// system's CNG (BCrypt) on Windows.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::platform {

// The digest of `data` as 64 lower-case hexadecimal digits. Throws
// std::runtime_error when the system's hash fails.
std::string sha256_hex(std::string_view data);

namespace detail {
std::string hex(const unsigned char* bytes, std::size_t n);
}  // namespace detail

}  // namespace dashboard::platform
