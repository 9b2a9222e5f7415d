// Starting a program when the user logs in, where a program arranges that
// itself: on POSIX a freedesktop autostart entry, <config>/autostart/<name>.desktop
// (<config> is $XDG_CONFIG_HOME when that is an absolute path, else ~/.config),
// which the desktop starts at login. On Windows the installer's Startup entry
// does it, and there is nothing here to write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace dashboard::platform {

struct AutostartEntry {
  std::string name;     // the file's name without ".desktop"
  std::string title;    // shown in the desktop's list of programs started at login
  std::string comment;
  ProgramCall call;     // `program` an absolute path; started with exactly these arguments
};

// Where the entry named `name` lives; nothing on a system whose programs do
// not write their own (Windows).
std::optional<std::filesystem::path> autostart_entry_path(std::string_view name);

// Writes the entry, replacing one of the same name, and returns its path. The
// desktop skips it once its program is gone. Throws std::runtime_error when it
// cannot be written, its program cannot stand in an entry (a name with '='),
// or the system has no such entries.
std::filesystem::path write_autostart_entry(const AutostartEntry& entry);

// Removes the entry named `name`; true iff there was one. Throws
// std::runtime_error when it cannot be removed or the system has no such
// entries.
bool remove_autostart_entry(std::string_view name);

}  // namespace dashboard::platform
