// The environment on Windows: GetEnvironmentVariableW, so values arrive as
// UTF-16 and leave as UTF-8 (getenv would give the ANSI code page). It returns
// 0 both for a missing and for an empty variable; only the error code tells
// them apart, and an empty one counts as set.
#include <windows.h>

#include "platform/env.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {

std::optional<std::string> env_value(const char* name) {
  const std::wstring wide_name = detail::to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return detail::to_utf8(value);
    }
    value.resize(n);  // n counts the terminating null here
  }
}

}  // namespace dashboard::platform
