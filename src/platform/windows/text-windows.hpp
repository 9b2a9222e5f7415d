// UTF-8 inside the program, UTF-16 at every Windows call: the two conversions.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::platform::detail {

// Throws std::invalid_argument on text that is not valid UTF-8: a name or a
// command line must never reach the system altered.
std::wstring to_wide(std::string_view text);

// Text from the system; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace dashboard::platform::detail
