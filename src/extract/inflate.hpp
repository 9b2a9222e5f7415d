// Raw deflate (no zlib or gzip header), the compression of HWP streams, read a
// piece at a time: only what the caller asks for is ever inflated into memory,
// and every inflated byte is counted against the reading's budget.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "extract/budget.hpp"

namespace dashboard::extract {

class InflateStream {
 public:
  // REQUIRES: `compressed` and `budget` outlive this. `what` names the stream
  // in a failure. Not movable: zlib's state points back at its stream.
  InflateStream(std::string_view compressed, Budget& budget, std::string_view what);
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Inflates up to `size` bytes into `out` and returns how many; fewer only at
  // the end of the stream, none after it. Throws Failure when the data is no
  // complete deflate stream or the inflated total passes the budget.
  std::size_t read(char* out, std::size_t size);

 private:
  struct Zlib;
  std::string_view compressed_;
  std::size_t fed_ = 0;
  Budget& budget_;
  std::string what_;
  std::unique_ptr<Zlib> zlib_;
  bool ended_ = false;
};

}  // namespace dashboard::extract
