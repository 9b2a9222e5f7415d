// POSIX has no short limit on a path that the \\?\ form would lift, and its
// file systems count a name's length in bytes.
#include "platform/paths.hpp"

namespace dashboard::platform {

std::filesystem::path system_path(const std::filesystem::path& path) { return path; }

std::size_t file_name_length(std::string_view name) { return name.size(); }

}  // namespace dashboard::platform
