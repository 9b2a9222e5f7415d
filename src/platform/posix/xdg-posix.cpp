// The base directories of a freedesktop user.
#include "platform/posix/xdg-posix.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/env.hpp"

namespace dashboard::platform::detail {

std::filesystem::path home_dir() {
  if (auto home = env_value("HOME"); home && !home->empty()) return *home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, hence the fallback.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so both
  // are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
    return {};
  }
  // pw_dir points into buffer; the returned path takes its own copy before that goes.
  return found->pw_dir;
}

std::filesystem::path xdg_config_home() {
  if (auto config = env_value("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/') return *config;
  return home_dir() / ".config";
}

}  // namespace dashboard::platform::detail
