// File access checks on Windows: an open with no sharing at all fails while
// any other handle to the file is open, which is what a writer in progress
// (a browser's download, Explorer's copy) holds.
#include <windows.h>

#include "platform/file_access.hpp"
#include "platform/paths.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {

bool can_open_unshared(const std::filesystem::path& path) {
  detail::UniqueHandle file(
      ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

// The share probe (can_open_unshared) tells of a writer here.
OpenFiles OpenFiles::now() { return {}; }

bool OpenFiles::open_for_writing(const std::filesystem::path&) const { return false; }

bool is_hidden_file(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// The entry as a folder listing gives it: a reparse point's tag is in
// dwReserved0 of the find data.
bool is_link(const std::filesystem::path& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW(system_path(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

void sync_file(const std::filesystem::path& path) {
  detail::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw detail::last_win32_error("cannot open " + path_to_utf8(path));
  if (!::FlushFileBuffers(file.get())) throw detail::last_win32_error("cannot flush " + path_to_utf8(path));
}

}  // namespace dashboard::platform
