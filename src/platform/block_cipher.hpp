// The one cipher the document reader needs: AES-128 in ECB mode, which HWP
// distribution documents use for their body (the key is in the document
// itself, so this hides nothing; it only undoes the format's scrambling).
// OpenSSL on POSIX, the system's CNG (BCrypt) on Windows.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dashboard::platform {

// Decrypts `data` block by block, without padding. REQUIRES: data.size() is
// a multiple of 16. Throws std::runtime_error when the system's cipher fails.
std::string aes128_ecb_decrypt(const std::array<unsigned char, 16>& key, std::string_view data);

}  // namespace dashboard::platform
