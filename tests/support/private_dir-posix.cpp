// A private directory on POSIX: a directory with mode 0700.
#include <sys/stat.h>

#include "support/private_dir.hpp"

namespace dashboard::testing {

bool is_private_to_this_user(const std::filesystem::path& dir) {
  struct stat info {};
  return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700;
}

}  // namespace dashboard::testing
