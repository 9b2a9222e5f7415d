// The process environment as UTF-8 text. A variable that is set counts even
// when its value is empty.
#pragma once

#include <optional>
#include <string>

namespace dashboard::platform {

// The variable's value, or nothing when it is not set.
std::optional<std::string> env_value(const char* name);

}  // namespace dashboard::platform
