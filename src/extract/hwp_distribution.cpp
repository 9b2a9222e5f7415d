// The unscrambling of a distribution document's key and the decryption of its
// sections.
#include "extract/hwp_distribution.hpp"

#include <cstdint>
#include <cstring>

#include "extract/format.hpp"
#include "extract/hwp_records.hpp"
#include "platform/block_cipher.hpp"

namespace dashboard::extract {
namespace {

constexpr std::size_t DATA_SIZE = 256;

// The linear congruential generator of Microsoft's C runtime rand().
class MsvcRand {
 public:
  explicit MsvcRand(std::uint32_t seed) : state_(seed) {}
  unsigned next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFF;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

void unscramble_distribution_data(std::array<unsigned char, 256>& data) {
  std::uint32_t seed = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                       static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  MsvcRand rand(seed);
  // Runs of one value: the value, then how many bytes it covers (1 to 16).
  // The sequence starts at the seed's own bytes, which stay as they are.
  unsigned value = 0;
  unsigned run = 0;
  for (std::size_t i = 0; i < DATA_SIZE; ++i) {
    if (run == 0) {
      value = rand.next() & 0xFF;
      run = (rand.next() & 0xF) + 1;
    }
    if (i >= 4) data[i] = static_cast<unsigned char>(data[i] ^ value);
    --run;
  }
}

std::string decrypt_distribution_section(std::string_view stream) {
  std::string_view rest = stream;
  HwpRecord record;
  if (!next_record(rest, record) || record.tag != HWPTAG_DISTRIBUTE_DOC_DATA || record.data.size() != DATA_SIZE) {
    fail_corrupt("배포용 문서의 열쇠 레코드가 없습니다");
  }
  std::array<unsigned char, DATA_SIZE> data;
  std::memcpy(data.data(), record.data.data(), DATA_SIZE);
  unscramble_distribution_data(data);
  std::array<unsigned char, 16> key;
  std::memcpy(key.data(), data.data() + 4 + (data[0] & 0xF), key.size());
  // A tail shorter than a block carries nothing of the body.
  return platform::aes128_ecb_decrypt(key, rest.substr(0, rest.size() - rest.size() % 16));
}

}  // namespace dashboard::extract
