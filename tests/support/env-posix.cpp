// The test environment on POSIX: setenv and unsetenv.
#include <stdlib.h>

#include "platform/env.hpp"
#include "support/env.hpp"

namespace dashboard::testing {

// Tests change the environment through the C library directly but read it back through the
// platform layer.
const char* const TEMP_DIR_VARIABLE = "TMPDIR";
const char* const PATH_SEPARATOR = ":";

// The 1 replaces an existing value; an empty value leaves the variable set.
void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

std::optional<std::string> get_env(const std::string& name) { return platform::env_value(name.c_str()); }

}  // namespace dashboard::testing
