// The conversions through the standard library's char8_t paths, exact on Windows.
#include <filesystem>

#include "support/wide.hpp"

namespace dashboard::testing {

std::wstring wide(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string narrow(std::wstring_view utf16) {
  std::u8string text = std::filesystem::path(std::wstring(utf16)).u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dashboard::testing
