// The user's own folders as the desktop names them. Downloads is where a
// browser saves what the user downloads, 공문 from the school's document
// system among them.
#pragma once

#include <filesystem>

namespace dashboard::platform {

// The user's Downloads folder, whether it exists or not (it is never made
// here). Windows: the known folder FOLDERID_Downloads, which follows a 다운로드
// folder the user moved, else %USERPROFILE%\Downloads. POSIX: XDG_DOWNLOAD_DIR
// of user-dirs.dirs in $XDG_CONFIG_HOME (default ~/.config), when it is
// "$HOME/..." or an absolute path, else ~/Downloads. Never throws.
std::filesystem::path downloads_folder();

}  // namespace dashboard::platform
