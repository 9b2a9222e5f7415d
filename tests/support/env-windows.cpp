// The test environment on Windows: SetEnvironmentVariableW, which is what
// GetEnvironmentVariableW reads and children inherit (the C runtime's putenv
// would delete a variable set to empty text).
#include <windows.h>

#include "platform/env.hpp"
#include "support/env.hpp"
#include "support/wide.hpp"

namespace dashboard::testing {

const char* const TEMP_DIR_VARIABLE = "TMP";
const char* const PATH_SEPARATOR = ";";

void set_env(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}

void unset_env(const std::string& name) { ::SetEnvironmentVariableW(wide(name).c_str(), nullptr); }

std::optional<std::string> get_env(const std::string& name) { return platform::env_value(name.c_str()); }

}  // namespace dashboard::testing
