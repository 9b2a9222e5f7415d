// Whether a directory lets its owner alone in: mode 0700 on POSIX, a protected
// access list whose only entry is this user on Windows.
#pragma once

#include <filesystem>

namespace dashboard::testing {

bool is_private_to_this_user(const std::filesystem::path& dir);

}  // namespace dashboard::testing
