// Paths as text. Inside the program every text is UTF-8; a path becomes text
// (a message, a command line, a URL, a database name) and text becomes a path
// only through these two, never through path::string() or path(std::string),
// which on Windows go through the ANSI code page and lose every Korean name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dashboard::platform {

std::filesystem::path path_from_utf8(std::string_view text);

std::string path_to_utf8(const std::filesystem::path& path);

// `path` as the system's file calls take it: on Windows an absolute path of
// MAX_PATH characters or more gets the \\?\ form (the manifest's long-path
// awareness counts only where the system's long-path setting is on); every
// other path, and every path on POSIX, comes back as it is.
std::filesystem::path system_path(const std::filesystem::path& path);

// The most a file system takes for one name (NTFS, ext4 and most others).
inline constexpr std::size_t MAX_FILE_NAME_LENGTH = 255;

// The length of the UTF-8 name `name` as the system's file systems count it
// against MAX_FILE_NAME_LENGTH: bytes on POSIX, UTF-16 units on Windows.
std::size_t file_name_length(std::string_view name);

}  // namespace dashboard::platform
