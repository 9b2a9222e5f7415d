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

bool is_hidden_file(const std::filesystem::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

void sync_file(const std::filesystem::path& path) {
  detail::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw detail::last_win32_error("cannot open " + path_to_utf8(path));
  if (!::FlushFileBuffers(file.get())) throw detail::last_win32_error("cannot flush " + path_to_utf8(path));
}

}  // namespace dashboard::platform
