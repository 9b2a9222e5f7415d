// On Windows the installer puts the program into the Startup folder: a
// program writes no login start of its own.
#include <stdexcept>

#include "platform/autostart.hpp"

namespace dashboard::platform {
namespace {

[[noreturn]] void done_by_installer() {
  throw std::runtime_error("on Windows the installer's Startup entry starts the program at login");
}

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path(std::string_view) { return std::nullopt; }

std::filesystem::path write_autostart_entry(const AutostartEntry&) { done_by_installer(); }

bool remove_autostart_entry(std::string_view) { done_by_installer(); }

}  // namespace dashboard::platform
