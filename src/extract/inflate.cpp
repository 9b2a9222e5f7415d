// Raw inflate through zlib into the caller's buffer, so a stream that expands
// without end stops at the budget instead of at the machine's memory.
#include "extract/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "extract/format.hpp"

namespace dashboard::extract {

struct InflateStream::Zlib {
  Zlib() {
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Zlib() { inflateEnd(&z); }
  Zlib(const Zlib&) = delete;
  Zlib& operator=(const Zlib&) = delete;
  z_stream z{};
};

InflateStream::InflateStream(std::string_view compressed, Budget& budget, std::string_view what)
    : compressed_(compressed), budget_(budget), what_(what), zlib_(std::make_unique<Zlib>()) {}

InflateStream::~InflateStream() = default;

std::size_t InflateStream::read(char* out, std::size_t size) {
  z_stream* const z = &zlib_->z;
  std::size_t produced = 0;
  while (!ended_ && produced < size) {
    if (z->avail_in == 0 && fed_ < compressed_.size()) {
      std::size_t n = std::min<std::size_t>(compressed_.size() - fed_, UINT_MAX);
      z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed_.data() + fed_));
      z->avail_in = static_cast<uInt>(n);
      fed_ += n;
    }
    std::size_t room = std::min<std::size_t>(size - produced, UINT_MAX);
    z->next_out = reinterpret_cast<Bytef*>(out + produced);
    z->avail_out = static_cast<uInt>(room);
    int rc = inflate(z, Z_NO_FLUSH);
    std::size_t got = room - z->avail_out;
    budget_.add_expanded(got);
    produced += got;
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc == Z_BUF_ERROR && z->avail_in == 0 && fed_ == compressed_.size()) {
      fail_corrupt(what_ + ": 압축 데이터가 중간에 끝납니다");
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      fail_corrupt(what_ + ": 압축을 풀 수 없습니다");
    }
  }
  budget_.check_time();
  return produced;
}

}  // namespace dashboard::extract
