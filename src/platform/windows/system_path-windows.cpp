// The \\?\ form: absolute, backslashes only, no "." or ".." (the system takes
// the rest of the name literally), and \\?\UNC\server\share for a share. Names
// are counted in UTF-16 units, as NTFS stores them.
#include <windows.h>

#include "platform/paths.hpp"

namespace dashboard::platform {

std::filesystem::path system_path(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  // Room for the 8.3 name a directory's file may need, as CreateDirectoryW counts.
  if (text.size() < MAX_PATH - 12 || text.starts_with(L"\\\\?\\") || !path.is_absolute()) return path;
  std::wstring full = path.lexically_normal().make_preferred().native();
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::size_t file_name_length(std::string_view name) {
  std::size_t units = 0;
  for (unsigned char c : name) {
    // A lead byte starts a code point; four-byte sequences take a surrogate pair.
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

}  // namespace dashboard::platform
