// MultiByteToWideChar and WideCharToMultiByte with the UTF-8 code page.
#include "platform/windows/text-windows.hpp"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace dashboard::platform::detail {

// Both directions convert in two passes: a first call without a buffer returns the length needed,
// and a second fills a string of exactly that size. The input length is passed explicitly, so no
// final NUL is counted.
std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  // The system call takes an int length, and a larger size would not survive the cast below.
  if (text.size() > INT_MAX) throw std::invalid_argument("text too long for the system");
  const int size = static_cast<int>(text.size());
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) throw std::invalid_argument("text is not valid UTF-8");
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n);
  return out;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace dashboard::platform::detail
