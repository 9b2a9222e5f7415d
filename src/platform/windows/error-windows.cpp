// FormatMessageW, converted to UTF-8, trimmed, with the number appended so that
// an error reads the same whatever the system's language.
#include "platform/windows/error-windows.hpp"

#include <windows.h>

#include "platform/windows/text-windows.hpp"

namespace dashboard::platform::detail {
namespace {

// Turns Win32 error codes into exceptions with readable text. win32_error pairs a code with the
// one category object, and the exception gets its wording through message(), which hands the code
// on to win32_message. The category is a single static because std::error_category compares by
// address.
class Win32Category : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int code) const override { return win32_message(static_cast<unsigned long>(code)); }
};

}  // namespace

const std::error_category& win32_category() {
  static const Win32Category category;
  return category;
}

std::string win32_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address through the cast pointer, hence LocalFree
  // below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer != nullptr) text = to_utf8(std::wstring_view(buffer, n));
  if (buffer != nullptr) ::LocalFree(buffer);
  // "Access is denied.\r\n" for code 5 ends up as "Access is denied (error 5)"; with no system
  // text the result is just "error 5".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  std::string number = "error ";
  number.append(std::to_string(code));
  if (text.empty()) return number;
  text.append(" (").append(number).append(")");
  return text;
}

std::system_error win32_error(unsigned long code, const std::string& what) {
  return std::system_error(static_cast<int>(code), win32_category(), what);
}

std::system_error last_win32_error(const std::string& what) { return win32_error(::GetLastError(), what); }

}  // namespace dashboard::platform::detail
