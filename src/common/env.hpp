// Environment reading: a variable that is present counts even when empty.
#pragma once

#include <optional>
#include <string>

namespace dashboard::common {

std::optional<std::string> env_value(const char* name);

std::string env_or(const char* name, const std::string& fallback);

}  // namespace dashboard::common
