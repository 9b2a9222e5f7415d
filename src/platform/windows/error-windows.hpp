// Win32 errors as std::system_error, built in one place: the code is taken
// right after the failing call, its text comes from the system in UTF-8, and
// the message says what could not be done, as "cannot open C:\...\x.csv".
#pragma once

#include <string>
#include <system_error>

namespace dashboard::platform::detail {

// The category of GetLastError codes; message() is the system's text.
const std::error_category& win32_category();

// The system's text for `code` without its line break, then the number.
std::string win32_message(unsigned long code);

// A std::system_error for `code` (GetLastError's) with `what` before it.
std::system_error win32_error(unsigned long code, const std::string& what);

// The same for the last error of this thread; call it before anything else
// that may change that error.
std::system_error last_win32_error(const std::string& what);

}  // namespace dashboard::platform::detail
