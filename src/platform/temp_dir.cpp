// What both systems' temporary directories share: their names, and the
// removal of those whose process has ended.
#include "platform/temp_dir.hpp"

#include <charconv>

#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace dashboard::platform {

// Only the first dash after the prefix splits the name, so the random part may hold dashes too.
// With the prefix "app-", "app-123-x9" gives 123, while "app--x9" (no id) and "app-123-" (no
// random part) give nothing.
std::optional<long long> temp_dir_process(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
  const std::string_view digits = name.substr(0, dash);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long long pid = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // An id too long for a long long ends here as out of range, so such a name counts as somebody
  // else's.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

void remove_stale_temp_dirs(const std::vector<std::string_view>& prefixes) noexcept {
  try {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = path_to_utf8(it->path().filename());
      for (std::string_view prefix : prefixes) {
        std::optional<long long> pid = temp_dir_process(name, prefix);
        if (!pid) continue;
        std::error_code time_ec;
        const auto changed = std::filesystem::last_write_time(it->path(), time_ec);
        // The link check must come before the removal, and an unreadable change time keeps the
        // directory, since without it a reused process id could not be told.
        if (!time_ec && detail::is_own_directory(it->path()) && ended_since(*pid, changed)) {
          // Kept apart from `ec`, which the loop tests: one failed removal must not end the scan.
          std::error_code remove_ec;
          std::filesystem::remove_all(it->path(), remove_ec);
        }
        // The first prefix that yields an id settles the entry, even when it is kept.
        break;
      }
    }
  } catch (...) {
    // Out of memory, or a name that cannot be converted: the rest stays.
  }
}

}  // namespace dashboard::platform
