// The Downloads folder of a freedesktop user: the line XDG_DOWNLOAD_DIR of
// user-dirs.dirs, which xdg-user-dirs writes in the user's language
// ("$HOME/다운로드"), read as shell text without running anything.
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/posix/xdg-posix.hpp"
#include "platform/user_folders.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view KEY = "XDG_DOWNLOAD_DIR";

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The folder of one line XDG_DOWNLOAD_DIR="<value>": a value that starts with
// $HOME (then a slash or nothing) or a slash; a backslash before $ ` " \ is
// taken off, as the shell that reads the file would. Nothing for any other line.
std::optional<fs::path> download_dir_of(std::string_view line, const fs::path& home) {
  line = skip_blanks(line);
  if (!line.starts_with(KEY)) return std::nullopt;
  line = skip_blanks(line.substr(KEY.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = skip_blanks(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < line.size() && std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos) {
      c = line[++i];
    }
    value += c;
  }
  if (!closed) return std::nullopt;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  if (value == "$HOME") return home;
  if (value.starts_with("$HOME/")) return home / value.substr(6);
  if (value.starts_with('/')) return fs::path(value);
  return std::nullopt;
}

}  // namespace

fs::path downloads_folder() {
  const fs::path home = detail::home_dir();
  std::optional<fs::path> found;
  try {
    if (auto text = read_file(detail::xdg_config_home() / "user-dirs.dirs", 1 << 20)) {
      std::istringstream lines(*text);
      for (std::string line; std::getline(lines, line);) {
        // The last line that names the folder counts, as when the shell reads the file.
        if (auto dir = download_dir_of(line, home)) found = std::move(dir);
      }
    }
  } catch (const std::exception&) {
    // A file that cannot be read names no folder.
  }
  return found ? *found : home / "Downloads";
}

}  // namespace dashboard::platform
