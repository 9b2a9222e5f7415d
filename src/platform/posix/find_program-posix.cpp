// Program lookup on POSIX: an executable regular file, named by a path or found
// in a directory of PATH.
#include <unistd.h>

#include <string>

#include "platform/env.hpp"
#include "platform/find_program.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {

// Resolves a command to a path: one with a slash is checked as it stands, any other is tried in
// each directory of PATH in order, and the first match wins.
const char PATH_LIST_SEPARATOR = ':';

namespace {

bool is_program(const std::filesystem::path& path) {
  std::error_code ec;
  // Directories often carry the execute bit too, so that bit alone is not enough.
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view command) {
  if (command.empty()) return std::nullopt;
  if (command.find('/') != std::string_view::npos) {
    auto path = path_from_utf8(command);
    return is_program(path) ? std::optional(path) : std::nullopt;
  }
  std::string dirs = env_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  // An empty entry means the current directory: "/a:" has size 3, so start = 3 still gets a round
  // and tries ".".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    auto candidate = path_from_utf8(dir.empty() ? "." : dir) / path_from_utf8(command);
    if (is_program(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace dashboard::platform
