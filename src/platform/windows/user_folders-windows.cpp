// The Downloads folder on Windows: the shell's known folder, which is where
// the user moved 다운로드 to if they did, read without creating it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/env.hpp"
#include "platform/paths.hpp"
#include "platform/user_folders.hpp"

namespace dashboard::platform {

std::filesystem::path downloads_folder() {
  PWSTR found = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &found);
  std::filesystem::path folder;
  if (SUCCEEDED(hr) && found != nullptr) folder = std::filesystem::path(found);
  ::CoTaskMemFree(found);
  if (!folder.empty()) return folder;
  return path_from_utf8(env_value("USERPROFILE").value_or("")) / "Downloads";
}

}  // namespace dashboard::platform
