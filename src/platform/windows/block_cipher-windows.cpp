// AES-128-ECB through CNG: the AES algorithm provider with the ECB chaining
// mode, a key object made from the raw key, padding off.
#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <stdexcept>

#include "platform/block_cipher.hpp"

namespace dashboard::platform {
namespace {

// Decrypts whole 16-byte blocks in one CNG call. Two owners hold the provider and key handles, so
// a throw at any step releases what was opened before it. The provider comes first, then its
// chaining mode, then the key made from it, then the decryption.
class Algorithm {
 public:
  Algorithm() {
    // A throw here skips the destructor, so a handle that was never opened is not closed.
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle_, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
      throw std::runtime_error("cannot open the AES provider");
    }
  }
  ~Algorithm() { ::BCryptCloseAlgorithmProvider(handle_, 0); }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class Key {
 public:
  Key(BCRYPT_ALG_HANDLE algorithm, const std::array<unsigned char, 16>& key) {
    if (!BCRYPT_SUCCESS(::BCryptGenerateSymmetricKey(algorithm, &handle_, nullptr, 0,
                                                     const_cast<PUCHAR>(key.data()), 16, 0))) {
      throw std::runtime_error("cannot make the AES key");
    }
  }
  ~Key() { ::BCryptDestroyKey(handle_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

}  // namespace

std::string aes128_ecb_decrypt(const std::array<unsigned char, 16>& key, std::string_view data) {
  // 32 bytes pass, 20 leave a remainder of 4 and throw. The upper bound keeps the casts to ULONG
  // below from cutting the length.
  if (data.size() % 16 != 0 || data.size() > ULONG_MAX) throw std::runtime_error("AES input is not whole blocks");
  if (data.empty()) return {};
  Algorithm algorithm;
  wchar_t mode[] = BCRYPT_CHAIN_MODE_ECB;
  // Must come before the key is made: a key takes over the chaining mode its provider has at that
  // moment.
  if (!BCRYPT_SUCCESS(::BCryptSetProperty(algorithm.get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode),
                                          sizeof(mode), 0))) {
    throw std::runtime_error("cannot choose the ECB mode");
  }
  // Declared after the provider, so it is destroyed before it.
  Key k(algorithm.get(), key);
  std::string out(data.size(), '\0');
  ULONG written = 0;
  // ECB uses no initialisation vector, hence the null one; flags of 0 leave any padding in the
  // output.
  if (!BCRYPT_SUCCESS(::BCryptDecrypt(k.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                      static_cast<ULONG>(data.size()), nullptr, nullptr, 0,
                                      reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()),
                                      &written, 0))) {
    throw std::runtime_error("AES decryption failed");
  }
  out.resize(written);
  return out;
}

}  // namespace dashboard::platform
