// On Windows: GetTempPathW's folder (in its long form, as the program's own
// path is written) and the OneDrive folders that the sync client announces in
// the environment. Paths compare without regard to letter case, as the file
// system does.
#include <windows.h>

#include "platform/env.hpp"
#include "platform/paths.hpp"
#include "platform/state_folders.hpp"

namespace dashboard::platform {
namespace {

std::filesystem::path long_form(const std::wstring& path) {
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetLongPathNameW(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) return path;
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(n);
  }
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

UnsafeStateFolders unsafe_state_folders() {
  UnsafeStateFolders folders;
  wchar_t temp[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n > 0 && n <= MAX_PATH) folders.temporary.push_back(long_form(std::wstring(temp, n)));
  for (const char* name : {"OneDrive", "OneDriveCommercial", "OneDriveConsumer"}) {
    std::optional<std::string> folder = env_value(name);
    if (folder && !folder->empty()) folders.synced.push_back(path_from_utf8(*folder));
  }
  return folders;
}

bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code ec;
  const auto a = std::filesystem::absolute(inner, ec).lexically_normal();
  const auto b = std::filesystem::absolute(outer, ec).lexically_normal();
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // the empty last element of a folder written with a trailing backslash
    if (ai == a.end() || !same_name(*ai, *bi)) return false;
  }
  return true;
}

}  // namespace dashboard::platform
