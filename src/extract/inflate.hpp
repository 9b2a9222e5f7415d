// Raw deflate (no zlib or gzip header), the compression of HWP streams, with
// the output counted against the reading's budget as it grows.
#pragma once

#include <string>
#include <string_view>

#include "extract/budget.hpp"

namespace dashboard::extract {

// The inflated bytes of `compressed`. Throws Failure when the data is no
// complete deflate stream or expands past what the budget has left.
std::string inflate_raw(std::string_view compressed, Budget& budget, std::string_view what);

}  // namespace dashboard::extract
