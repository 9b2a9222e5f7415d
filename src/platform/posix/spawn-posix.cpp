// The standard streams of a spawned child.
#include "platform/posix/spawn-posix.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace dashboard::platform::detail {

void null_standard_streams(SpawnFileActions& actions) {
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Server sockets must not stay open in a child that outlives a request.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
}

}  // namespace dashboard::platform::detail
