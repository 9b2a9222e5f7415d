// The same on every system: the standard library's char8_t conversions are
// exact UTF-8 on Windows and keep the bytes as they are on POSIX.
#include "platform/paths.hpp"

namespace dashboard::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dashboard::platform
