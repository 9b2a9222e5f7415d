// posix_spawn's attribute and file-action objects as owned resources, and the
// standard streams every child of this process gets: /dev/null, with no other
// descriptor inherited, so no server socket stays open in a child.
#pragma once

#include <spawn.h>

namespace dashboard::platform::detail {

class SpawnFileActions {
 public:
  SpawnFileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Standard input, output and error on /dev/null; every other descriptor closed.
void null_standard_streams(SpawnFileActions& actions);

}  // namespace dashboard::platform::detail
