// Temporary directories on POSIX: mkdtemp (mode 0700, a random part that no
// other caller gets) below the system's temporary directory.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/temp_dir.hpp"

namespace dashboard::platform {
namespace {

// A process killed just before the removal may still be finishing a file
// operation inside the directory; a second try a moment later catches that.
constexpr int REMOVAL_ATTEMPTS = 3;
constexpr std::chrono::milliseconds REMOVAL_RETRY_PAUSE{10};

}  // namespace

TempDir::TempDir(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX"))
          .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary directory " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  for (int attempt = 0; attempt < REMOVAL_ATTEMPTS; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (!ec) return;
    std::this_thread::sleep_for(REMOVAL_RETRY_PAUSE);
  }
}

namespace detail {

// lstat: a link is not followed, so it is never taken for the directory it names.
bool is_own_directory(const std::filesystem::path& path) noexcept {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace detail

}  // namespace dashboard::platform
