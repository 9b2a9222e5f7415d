// A temporary directory on POSIX is private: mode 0700; and the removal of
// what ended processes left takes neither a link nor another user's directory.
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/paths.hpp"
#include "support/private_dir.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, LetsThisUserAloneIn) {
  TempDir dir("papyrn-chat-in-");
  EXPECT_TRUE(dashboard::testing::is_private_to_this_user(dir.path()));
  EXPECT_EQ(temp_dir_process(path_to_utf8(dir.path().filename()), "papyrn-chat-in-"), ::getpid());
}

// This process's id on a directory last changed before it started: the id
// was handed out again, and the directory's own process has ended. (The
// Windows build's standard library cannot set a directory's time.)
TEST(RemoveStaleTempDirs, TakesADirectoryWhoseProcessIdWasHandedOutAgain) {
  dashboard::testing::TempDir root;
  dashboard::testing::ScopedEnv tmpdir("TMPDIR", root.path().string());
  TempDir reused("papyrn-chat-");
  TempDir running("papyrn-chat-");
  fs::last_write_time(reused.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
  remove_stale_temp_dirs({"papyrn-chat-"});
  EXPECT_FALSE(fs::exists(reused.path()));
  EXPECT_TRUE(fs::exists(running.path()));
}

TEST(RemoveStaleTempDirs, TakesNoLinkAndNoOtherUsersDirectory) {
  dashboard::testing::TempDir root;
  dashboard::testing::ScopedEnv tmpdir("TMPDIR", root.path().string());
  const std::string ended = "papyrn-chat-in-2147483646-";
  dashboard::testing::write_text(root / "target" / "keep.txt", "not ours to remove");
  fs::create_directory_symlink(root / "target", root / (ended + "link"));
  dashboard::testing::write_text(root / (ended + "other") / "in.txt", "another user's");
  const bool can_give_away = ::geteuid() == 0 && ::chown((root / (ended + "other")).c_str(), 65534, 65534) == 0;

  remove_stale_temp_dirs({"papyrn-chat-in-"});

  EXPECT_TRUE(fs::is_symlink(root / (ended + "link")));
  EXPECT_TRUE(fs::exists(root / "target" / "keep.txt"));
  if (can_give_away) {
    EXPECT_TRUE(fs::exists(root / (ended + "other") / "in.txt"));
  } else {
    EXPECT_FALSE(fs::exists(root / (ended + "other"))) << "this user's own goes";
  }
}

}  // namespace
}  // namespace dashboard::platform
