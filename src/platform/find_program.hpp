// Finding a command the way the system's command interpreter would start it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace dashboard::platform {

// The separator of a list of paths in one setting: ";" on Windows, ":" elsewhere.
extern const char PATH_LIST_SEPARATOR;

// The program that `command` starts: a path to an existing program as it
// stands, else a name looked up in the directories of PATH (on Windows with
// each extension of PATHEXT, so "claude" finds claude.cmd). Nothing when no
// such program exists.
std::optional<std::filesystem::path> find_program(std::string_view command);

}  // namespace dashboard::platform
