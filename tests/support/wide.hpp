// UTF-8 and UTF-16 for the tests' own Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::testing {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace dashboard::testing
