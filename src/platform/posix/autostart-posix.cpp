// Autostart entries of a freedesktop desktop: a small desktop entry file
// written whole (a reader never sees half of one), whose Exec line is quoted
// by the entry format's own rules and whose TryExec names the program, so an
// entry outlives no removed program.
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/posix/xdg-posix.hpp"
#include "platform/quoting.hpp"

namespace dashboard::platform {

std::optional<std::filesystem::path> autostart_entry_path(std::string_view name) {
  return detail::xdg_config_home() / "autostart" / (std::string(name) + ".desktop");
}

std::filesystem::path write_autostart_entry(const AutostartEntry& entry) {
  std::vector<std::string> argv{entry.call.program};
  argv.insert(argv.end(), entry.call.args.begin(), entry.call.args.end());
  std::string exec;
  try {
    exec = desktop_exec_line(argv);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(e.what());
  }
  const std::string text = "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=" + desktop_entry_string(entry.title) + "\n"
                           "Comment=" + desktop_entry_string(entry.comment) + "\n"
                           "Exec=" + exec + "\n"
                           "TryExec=" + desktop_entry_string(entry.call.program) + "\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n";
  const std::filesystem::path path = *autostart_entry_path(entry.name);
  create_parent_dirs(path);
  replace_file(path, text);
  return path;
}

bool remove_autostart_entry(std::string_view name) {
  const std::filesystem::path path = *autostart_entry_path(name);
  std::error_code ec;
  const bool removed = std::filesystem::remove(path, ec);
  if (ec) throw std::runtime_error("cannot remove " + path_to_utf8(path) + ": " + ec.message());
  return removed;
}

}  // namespace dashboard::platform
