// AES-128-ECB through the system's cipher (OpenSSL here, CNG on Windows): the
// known answers of FIPS-197 and SP 800-38A, block by block with no padding
// taken off, and the refusal of input that is not whole blocks.
#include "platform/block_cipher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dashboard::platform {
namespace {

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::array<unsigned char, 16> key_from_hex(std::string_view hex) {
  std::string bytes = from_hex(hex);
  std::array<unsigned char, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(bytes[i]);
  return key;
}

TEST(Aes128EcbDecrypt, GivesTheKnownPlainText) {
  static const struct {
    const char* key;
    const char* cipher;
    const char* plain;
  } cases[] = {
      // FIPS-197 appendix C.1.
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", "00112233445566778899aabbccddeeff"},
      // SP 800-38A F.1.2: four blocks, each decrypted on its own.
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
       "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710"},
      // Nothing in, nothing out.
      {"000102030405060708090a0b0c0d0e0f", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aes128_ecb_decrypt(key_from_hex(c.key), from_hex(c.cipher)), from_hex(c.plain)) << c.cipher;
  }
}

TEST(Aes128EcbDecrypt, KeepsALastBlockThatLooksLikePadding) {
  // The block that encrypts sixteen 0x10 bytes under the FIPS-197 key decrypts
  // to them; a cipher with padding on would return nothing.
  const auto key = key_from_hex("000102030405060708090a0b0c0d0e0f");
  const std::string padding(16, '\x10');
  const std::string plain = aes128_ecb_decrypt(key, from_hex("69c4e0d86a7b0430d8cdb78070b4c55a") +
                                                        from_hex("954f64f2e4e86e9eee82d20216684899"));
  ASSERT_EQ(plain.size(), 32u);
  EXPECT_EQ(plain.substr(16), padding);
}

TEST(Aes128EcbDecrypt, RefusesInputThatIsNotWholeBlocks) {
  const auto key = key_from_hex("000102030405060708090a0b0c0d0e0f");
  for (std::size_t size : {1u, 15u, 17u, 33u}) {
    EXPECT_THROW(aes128_ecb_decrypt(key, std::string(size, 'x')), std::runtime_error) << size;
  }
}

}  // namespace
}  // namespace dashboard::platform
