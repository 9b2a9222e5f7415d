// Raw inflate through zlib, a chunk at a time, so a stream that expands
// without end stops at the budget instead of at the machine's memory.
#include "extract/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

// The first room made for the output, as a multiple of the input; it doubles
// from there.
constexpr std::size_t FIRST_RATIO = 4;
constexpr std::size_t SMALLEST_ROOM = 4096;

class Inflater {
 public:
  Inflater() {
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
};

}  // namespace

std::string inflate_raw(std::string_view compressed, Budget& budget, std::string_view what) {
  Inflater inflater;
  z_stream* z = inflater.get();
  std::string out;
  std::size_t fed = 0;
  for (;;) {
    if (z->avail_in == 0 && fed < compressed.size()) {
      std::size_t n = std::min<std::size_t>(compressed.size() - fed, UINT_MAX);
      z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
      z->avail_in = static_cast<uInt>(n);
      fed += n;
    }
    // One byte past what the budget has left, so a stream that goes on is
    // caught rather than cut.
    std::size_t room = std::max({SMALLEST_ROOM, out.size(), compressed.size() * FIRST_RATIO});
    room = static_cast<std::size_t>(std::min<std::uint64_t>(room, budget.expanded_left() + 1));
    std::size_t old = out.size();
    out.resize(old + room);
    z->next_out = reinterpret_cast<Bytef*>(out.data() + old);
    z->avail_out = static_cast<uInt>(room);
    int rc = inflate(z, Z_NO_FLUSH);
    std::size_t produced = room - z->avail_out;
    out.resize(old + produced);
    budget.add_expanded(produced);
    if (rc == Z_STREAM_END) return out;
    if (rc == Z_BUF_ERROR && z->avail_in == 0 && fed == compressed.size()) {
      fail_corrupt(std::string(what) + ": 압축 데이터가 중간에 끝납니다");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) fail_corrupt(std::string(what) + ": 압축을 풀 수 없습니다");
    budget.check_time();
  }
}

}  // namespace dashboard::extract
