// Whether the state can live where the settings put it: the database and the
// annotation files must be in a folder that is writable, that a sync client
// does not keep (OneDrive), and that is not the temporary copy a zip opened in
// Explorer runs from. Every program checks this at start and refuses to run on
// a problem, with a Korean message that says why and what to do.
#pragma once

#include <optional>
#include <string>

#include "common/settings.hpp"
#include "platform/state_folders.hpp"

namespace dashboard::common {

// The Korean message for the first problem found, or nothing. The temporary
// folder counts only for state below the application base directory (the copy
// that will be removed); a path that a setting names there is the user's
// choice. Creates the state folders that do not exist yet.
std::optional<std::string> state_location_problem(const Settings& settings,
                                                  const platform::UnsafeStateFolders& unsafe);

// The same against the folders the system names.
std::optional<std::string> state_location_problem(const Settings& settings);

}  // namespace dashboard::common
