// Program lookup on Windows, as cmd.exe does it: a name without an extension
// is tried with each extension of PATHEXT, in the current directory and then
// in each directory of PATH.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/env.hpp"
#include "platform/find_program.hpp"
#include "platform/paths.hpp"

namespace dashboard::platform {

// Resolves a command to the path of an existing regular file, or to nullopt. find_program takes
// the extensions from PATHEXT, tests a command containing a slash, backslash or colon directly,
// and otherwise walks the directories in order. Each candidate goes through with_extensions, so
// directory order counts before extension order.
const char PATH_LIST_SEPARATOR = ';';

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty pieces are dropped: "a;;b" gives "a" and "b", and empty text gives no parts.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool is_file(const std::filesystem::path& path) {
  // With the error code overload, a path that cannot be examined counts as no file instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::filesystem::path> with_extensions(const std::filesystem::path& base,
                                                     const std::vector<std::string>& extensions) {
  // "tool.exe" is tried as it stands first; a bare "tool" is only tried with extensions added.
  if (base.has_extension() && is_file(base)) return base;
  for (const std::string& ext : extensions) {
    std::filesystem::path candidate = base;
    candidate += path_from_utf8(ext);
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view command) {
  if (command.empty()) return std::nullopt;
  std::string pathext = env_value("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  std::vector<std::string> extensions = split(pathext, ';');
  std::filesystem::path name = path_from_utf8(command);
  if (command.find_first_of("\\/:") != std::string_view::npos) return with_extensions(name, extensions);
  std::vector<std::string> dirs{"."};
  for (std::string& dir : split(env_value("PATH").value_or(""), ';')) {
    // A PATH entry may be quoted; the length check keeps a lone quote from counting as both ends.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    dirs.push_back(dir);
  }
  for (const std::string& dir : dirs) {
    if (auto found = with_extensions(path_from_utf8(dir) / name, extensions)) return found;
  }
  return std::nullopt;
}

}  // namespace dashboard::platform
