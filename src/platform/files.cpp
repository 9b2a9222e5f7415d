// The parts of the file layer that are the same on every system: directory
// creation, the in-process half of the change lock, and removing what
// rewrites of ended processes left.
#include "platform/files.hpp"

#include <charconv>
#include <chrono>
#include <map>
#include <memory>

#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace dashboard::platform {
namespace {

std::mutex& in_process_mutex(const std::filesystem::path& path) {
  static std::mutex registry_mutex;  // guards `locks`
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::string key = path_to_utf8(std::filesystem::absolute(path).lexically_normal());
  std::lock_guard<std::mutex> guard(registry_mutex);
  auto& slot = locks[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// What a file name of replace_file's says: whose file it is and which
// process wrote it; nothing for any other name.
struct Replacement {
  std::string_view target;
  long long pid;
};

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<Replacement> replacement_of(std::string_view name) {
  std::size_t marker = name.rfind(".tmp-");
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view numbers = name.substr(marker + 5);
  std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view pid_text = numbers.substr(0, dash);
  if (!all_digits(pid_text) || !all_digits(numbers.substr(dash + 1))) return std::nullopt;
  long long pid = 0;
  auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (ec != std::errc() || end != pid_text.data() + pid_text.size()) return std::nullopt;
  return Replacement{name.substr(0, marker), pid};
}

// A process whose id was reused started after the file was written.
bool is_stale(const std::filesystem::path& file, long long pid) {
  std::error_code ec;
  auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return !process_start_time(pid).has_value();
  return ended_since(pid, written);
}

}  // namespace

void remove_stale_replacements(const std::filesystem::path& dir,
                               const std::function<bool(std::string_view)>& is_target) noexcept {
  try {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = path_to_utf8(it->path().filename());
      std::optional<Replacement> replacement = replacement_of(name);
      if (!replacement || !is_target(replacement->target)) continue;
      std::error_code type_ec;
      if (!it->is_regular_file(type_ec) || !is_stale(it->path(), replacement->pid)) continue;
      std::error_code remove_ec;
      std::filesystem::remove(it->path(), remove_ec);
    }
  } catch (...) {
    // Out of memory, or a name that cannot be converted: the rest stays.
  }
}

void create_parent_dirs(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) std::filesystem::create_directories(system_path(std::filesystem::absolute(parent)));
}

// The in-process mutex comes first: an advisory lock need not keep two
// threads of one process apart on every system.
FileLock::FileLock(const std::filesystem::path& file) : in_process_(in_process_mutex(file)) {
  create_parent_dirs(file);
  std::filesystem::path lock_path = file;
  lock_path += ".lock";
  handle_ = detail::lock_file_exclusive(lock_path);
}

FileLock::~FileLock() { detail::unlock_file(handle_); }

}  // namespace dashboard::platform
