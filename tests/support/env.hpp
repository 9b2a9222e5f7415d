// Changing this process's environment in tests, the same way on every system:
// what is set here is what the platform layer reads and what children inherit.
#pragma once

#include <optional>
#include <string>

namespace dashboard::testing {

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);
std::optional<std::string> get_env(const std::string& name);

// The variable that names the system's temporary directory (TMPDIR on POSIX,
// TMP on Windows).
extern const char* const TEMP_DIR_VARIABLE;
// What separates the entries of PATH.
extern const char* const PATH_SEPARATOR;

}  // namespace dashboard::testing
