// Where the freedesktop base directories put a user's files: the home
// directory and the configuration directory, from the environment as the
// base-directory rules read it.
#pragma once

#include <filesystem>

namespace dashboard::platform::detail {

// $HOME when it is set and not empty, else the home directory that the user
// database gives this user; empty when neither is there.
std::filesystem::path home_dir();

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is invalid and
// ignored), else <home>/.config.
std::filesystem::path xdg_config_home();

}  // namespace dashboard::platform::detail
