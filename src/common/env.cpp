// Environment reading.
#include "common/env.hpp"

#include "platform/env.hpp"

namespace dashboard::common {

std::optional<std::string> env_value(const char* name) { return platform::env_value(name); }

std::string env_or(const char* name, const std::string& fallback) { return env_value(name).value_or(fallback); }

}  // namespace dashboard::common
