// POSIX has no short limit on a path that the \\?\ form would lift.
#include "platform/paths.hpp"

namespace dashboard::platform {

std::filesystem::path system_path(const std::filesystem::path& path) { return path; }

}  // namespace dashboard::platform
