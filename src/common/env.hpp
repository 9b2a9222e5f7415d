// Environment reading: a variable that is present counts even when empty. A
// variable that the environment lacks is taken from the settings file when
// one was loaded (a user who starts programs from the Start menu has no other
// place for them); the environment always wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dashboard::common {

std::optional<std::string> env_value(const char* name);

std::string env_or(const char* name, const std::string& fallback);

// The assignments of a PowerShell settings script, in order: only lines of
// the form $env:NAME = "value" (or 'value'), blanks allowed around them and a
// comment after them; every other line is skipped and nothing is run. In a
// double-quoted value `" `` `$ and "" stand for " ` $ and ", in a single-quoted
// one '' for '; anything else stands as written.
std::vector<std::pair<std::string, std::string>> parse_settings_script(std::string_view text);

// Reads `path` (no file: no values) as the settings that env_value falls back
// on, replacing any read before. Call at start, before other threads run.
// Throws std::runtime_error when the file exists but cannot be read.
void load_settings_file(const std::filesystem::path& path);

}  // namespace dashboard::common
