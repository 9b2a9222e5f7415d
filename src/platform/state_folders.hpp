// Folders where the program's state must not live, as the system names them:
// the temporary folder (a zip opened in Explorer runs the program from a copy
// there, removed later with everything beside it) and the folders that a sync
// client keeps (OneDrive, which SQLite and the web engine's profile both must
// not sit in). Both lists are empty on POSIX, where neither happens.
#pragma once

#include <filesystem>
#include <vector>

namespace dashboard::platform {

struct UnsafeStateFolders {
  std::vector<std::filesystem::path> temporary;
  std::vector<std::filesystem::path> synced;
};

UnsafeStateFolders unsafe_state_folders();

// True iff `inner` is `outer` or lies below it, both made absolute and
// lexically normal first; letter case counts on POSIX only.
bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace dashboard::platform
