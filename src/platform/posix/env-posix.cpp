// The environment on POSIX: getenv, whose text is UTF-8 here.
#include <cstdlib>

#include "platform/env.hpp"

namespace dashboard::platform {

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace dashboard::platform
