// Records off a stream: a stored stream is its own window; an inflated one
// fills a window of fixed size, the bytes not yet taken moved to its front.
#include "extract/hwp_record_stream.hpp"

#include <algorithm>
#include <cstring>

#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

constexpr std::size_t WINDOW = 64 * 1024;
constexpr std::size_t LONGEST_HEADER = 8;

[[noreturn]] void fail_past_stream() { fail_corrupt("레코드 크기가 스트림을 넘습니다"); }

}  // namespace

RecordStream::RecordStream(std::string_view stream, bool compressed, Budget& budget, std::string_view what) {
  if (!compressed) {
    window_ = stream;
    return;
  }
  inflater_.emplace(stream, budget, what);
  buffer_.resize(WINDOW);
}

bool RecordStream::fill(std::size_t wanted) {
  if (window_.size() >= wanted || !inflater_) return window_.size() >= wanted;
  // An empty window may have no data at all (before the first fill).
  if (!window_.empty()) std::memmove(buffer_.data(), window_.data(), window_.size());
  std::size_t have = window_.size();
  while (have < wanted) {
    std::size_t got = inflater_->read(buffer_.data() + have, buffer_.size() - have);
    if (got == 0) break;
    have += got;
  }
  window_ = std::string_view(buffer_.data(), have);
  return have >= wanted;
}

bool RecordStream::next(HwpRecordHeader& header) {
  while (data_left_ > 0) data_piece();
  fill(LONGEST_HEADER);
  if (window_.empty()) return false;
  std::size_t length = read_record_header(window_, header);
  if (length == 0) fail_corrupt("레코드 머리글이 잘렸습니다");
  window_.remove_prefix(length);
  // A stored stream shows at once whether the data is all there.
  if (!inflater_ && header.size > window_.size()) fail_past_stream();
  data_left_ = header.size;
  return true;
}

std::string_view RecordStream::data_piece() {
  if (data_left_ == 0) return {};
  if (!fill(1)) fail_past_stream();
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), data_left_));
  std::string_view piece = window_.substr(0, n);
  window_.remove_prefix(n);
  data_left_ -= n;
  return piece;
}

}  // namespace dashboard::extract
