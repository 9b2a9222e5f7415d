// The page script and stylesheet, embedded into the binary at build time from
// page.js and page.css beside this header. Both are inserted into every page unchanged.
#pragma once

#include <string_view>

namespace dashboard::assets {

extern const std::string_view PAGE_JS;
extern const std::string_view PAGE_CSS;

}  // namespace dashboard::assets
