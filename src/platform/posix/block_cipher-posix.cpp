// AES-128-ECB through OpenSSL's EVP interface, padding off.
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "platform/block_cipher.hpp"

namespace dashboard::platform {
namespace {

// Decrypts whole 16-byte blocks and returns exactly as many bytes as it was given. Each call makes
// its own context, which the smart pointer frees on every way out, throws included, while the
// fetched cipher is shared by all calls. A failure at any step reaches the caller as
// std::runtime_error.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Fetched once: OpenSSL 3 looks the implementation up anew on every implicit
// fetch, which costs more than decrypting a section.
const EVP_CIPHER* aes_128_ecb() {
  static const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  return cipher;
}

}  // namespace

std::string aes128_ecb_decrypt(const std::array<unsigned char, 16>& key, std::string_view data) {
  // OpenSSL takes the length as an int, hence the upper bound; 32 bytes pass, 33 leave a remainder
  // of 1 and throw.
  if (data.size() % 16 != 0 || data.size() > INT_MAX - 16) throw std::runtime_error("AES input is not whole blocks");
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  if (!context || aes_128_ecb() == nullptr ||
      EVP_DecryptInit_ex(context.get(), aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    throw std::runtime_error("cannot set up AES");
  }
  std::string out(data.size(), '\0');
  int written = 0;
  int last = 0;
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptUpdate(context.get(), to, &written, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), to + written, &last) != 1) {
    throw std::runtime_error("AES decryption failed");
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace dashboard::platform
