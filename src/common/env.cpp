// Environment reading.
#include "common/env.hpp"

#include <cstdlib>

namespace dashboard::common {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string env_or(const char* name, const std::string& fallback) { return env_value(name).value_or(fallback); }

}  // namespace dashboard::common
