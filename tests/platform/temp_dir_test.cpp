// Temporary directories: where they are made, that each is new, and that they
// go away with their contents on every path (that each is private:
// temp_dir_posix_test.cpp, temp_dir_windows_test.cpp).
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/paths.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

// Each test makes directories through the platform's TempDir and inspects the file system around
// them. Two tests point the temporary directory variable at a root of their own, so that the
// parent is known. Declaration order matters there: destruction runs backwards, so a and b go
// first, then the old variable returns, and root is removed last.
TEST(TempDir, IsANewPrivateDirectoryWithThePrefixInTheSystemTemporaryDirectory) {
  dashboard::testing::TempDir root;
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(root.path()));
  TempDir a("papyrn-chat-in-");
  TempDir b("papyrn-chat-in-");
  EXPECT_NE(a.path(), b.path());
  for (const TempDir* dir : {&a, &b}) {
    EXPECT_EQ(dir->path().parent_path(), root.path());
    std::string name = platform::path_to_utf8(dir->path().filename());
    // rfind from position 0 can match only at the start, so this is a prefix test; the name must
    // also be longer than the prefix.
    EXPECT_EQ(name.rfind("papyrn-chat-in-", 0), 0u) << name;
    EXPECT_GT(name.size(), std::string("papyrn-chat-in-").size()) << name;
    EXPECT_TRUE(fs::is_directory(dir->path()));
  }
  EXPECT_EQ(a / "in.txt", a.path() / "in.txt");
}

TEST(TempDir, IsRemovedWithItsContentsWhenItsScopeEnds) {
  fs::path kept;
  {
    TempDir dir("papyrn-chat-");
    kept = dir.path();
    dashboard::testing::write_text(dir / "out.txt", "output");
    // A directory with something in it cannot be removed in one step, so removal must go down
    // through the levels.
    dashboard::testing::write_text(dir / "nested" / "deeper" / "file", "x");
  }
  EXPECT_FALSE(fs::exists(kept));

  try {
    // Unwinding destroys dir before the handler is entered, so the directory must be gone after
    // the catch.
    TempDir dir("papyrn-chat-");
    kept = dir.path();
    dashboard::testing::write_text(dir / "in.txt", "input");
    throw std::runtime_error("the call failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, ThrowsASystemErrorWhenTheDirectoryCannotBeMade) {
  dashboard::testing::TempDir root;
  // root exists but "missing" does not, so creating a directory inside it has to fail.
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(root / "missing"));
  EXPECT_THROW(TempDir("papyrn-chat-"), std::system_error);
}

}  // namespace
}  // namespace dashboard::platform
