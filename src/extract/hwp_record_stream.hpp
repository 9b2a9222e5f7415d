// The records of one HWP section as they come off its stream, stored or
// raw-deflated: a record's header, then its data a piece at a time. Only a
// window of the inflated stream is ever in memory, whatever the size of the
// stream or of its records, and data nobody asks for is passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/budget.hpp"
#include "extract/hwp_records.hpp"
#include "extract/inflate.hpp"

namespace dashboard::extract {

class RecordStream {
 public:
  // REQUIRES: `stream` and `budget` outlive this. A compressed stream is
  // inflated as it is read, counted against `budget`; `what` names it in a
  // failure.
  RecordStream(std::string_view stream, bool compressed, Budget& budget, std::string_view what);

  // The next record's header, after passing over what is left of the data of
  // the one before; false at the end of the stream. Throws Failure (corrupt)
  // when a header or the data it announces runs past the stream.
  bool next(HwpRecordHeader& header);
  // The next piece of the current record's data, empty once it is all taken;
  // valid until the next call.
  std::string_view data_piece();

 private:
  // At least `wanted` bytes in the window, unless the stream ends first.
  bool fill(std::size_t wanted);

  std::optional<InflateStream> inflater_;
  std::string buffer_;     // the window's storage when the stream is inflated
  std::string_view window_;  // bytes of the stream read and not yet taken
  std::uint64_t data_left_ = 0;
};

}  // namespace dashboard::extract
