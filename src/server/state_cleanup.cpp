// The state files by directory, so each directory is read once.
#include "server/state_cleanup.hpp"

#include <map>
#include <set>
#include <string>

#include "chat/backends.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "server/dashboard_port.hpp"
#include "server/watcher_state.hpp"

namespace dashboard::server {
namespace {

// A bare file name has an empty parent path; "." names the current directory, so that there is a
// directory to read.
std::filesystem::path directory_of(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// Archive files are named chat_history_<stamp>.json.
bool is_archive_name(std::string_view name) {
  return name.starts_with("chat_history_") && name.ends_with(".json");
}

}  // namespace

void remove_stale_temporary_files(const common::Settings& settings) noexcept {
  try {
    // std::less<> lets contains() below take a string_view without building a string.
    std::map<std::filesystem::path, std::set<std::string, std::less<>>> names_by_dir;
    // Named locals, because the loop below takes pointers to them.
    const std::filesystem::path watcher_state = watcher_state_path(settings);
    const std::filesystem::path port_file = port_file_path(settings);
    for (const std::filesystem::path* file :
         {&settings.FEEDBACK_CSV_PATH, &settings.CARD_STATUS_CSV_PATH, &settings.CARD_ASSIGNMENT_CSV_PATH,
          &settings.GROUP_LINKS_CSV_PATH, &settings.CARD_DEADLINES_CSV_PATH, &settings.SCHEDULE_CSV_PATH,
          &settings.chat.CHAT_SETTINGS_PATH, &settings.chat.CHAT_HISTORY_PATH, &settings.DASHBOARD_HTML_PATH,
          &watcher_state, &port_file}) {
      // An unset path would otherwise add the current directory with an empty name.
      if (file->empty()) continue;
      // Files data/a.csv and data/b.csv share one entry, data, holding both names.
      names_by_dir[directory_of(*file)].insert(platform::path_to_utf8(file->filename()));
    }
    for (const auto& entry : names_by_dir) {
      const auto& names = entry.second;
      // The predicate limits removal to leftovers of the names gathered for this directory.
      platform::remove_stale_replacements(entry.first,
                                          [&names](std::string_view target) { return names.contains(target); });
    }
    // Archive names carry a stamp and cannot be listed beforehand, so a name pattern selects them.
    if (!settings.chat.CHAT_HISTORY_ARCHIVE_DIR.empty()) {
      platform::remove_stale_replacements(settings.chat.CHAT_HISTORY_ARCHIVE_DIR, is_archive_name);
    }
  } catch (...) {
    // Whatever was not removed stays for the next start.
  }
  // Outside the try, so it runs even when the file clean-up above stopped early.
  chat::remove_stale_call_dirs();
}

}  // namespace dashboard::server
