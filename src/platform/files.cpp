// The parts of the file layer that are the same on every system: directory
// creation and the in-process half of the change lock.
#include "platform/files.hpp"

#include <map>
#include <memory>

#include "platform/paths.hpp"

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

}  // namespace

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
