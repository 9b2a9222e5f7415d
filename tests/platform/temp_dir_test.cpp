// Temporary directories: where they are made, that each is new and private,
// and that they go away with their contents on every path.
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsANewPrivateDirectoryWithThePrefixInTheSystemTemporaryDirectory) {
  dashboard::testing::TempDir root;
  dashboard::testing::ScopedEnv tmpdir("TMPDIR", root.path().string());
  TempDir a("papyrn-chat-in-");
  TempDir b("papyrn-chat-in-");
  EXPECT_NE(a.path(), b.path());
  for (const TempDir* dir : {&a, &b}) {
    EXPECT_EQ(dir->path().parent_path(), root.path());
    std::string name = dir->path().filename().string();
    EXPECT_EQ(name.rfind("papyrn-chat-in-", 0), 0u) << name;
    EXPECT_GT(name.size(), std::string("papyrn-chat-in-").size()) << name;
    struct stat info {};
    ASSERT_EQ(::stat(dir->path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(a / "in.txt", a.path() / "in.txt");
}

TEST(TempDir, IsRemovedWithItsContentsWhenItsScopeEnds) {
  fs::path kept;
  {
    TempDir dir("papyrn-chat-");
    kept = dir.path();
    dashboard::testing::write_text(dir / "out.txt", "output");
    dashboard::testing::write_text(dir / "nested" / "deeper" / "file", "x");
  }
  EXPECT_FALSE(fs::exists(kept));

  try {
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
  dashboard::testing::ScopedEnv tmpdir("TMPDIR", (root / "missing").string());
  EXPECT_THROW(TempDir("papyrn-chat-"), std::system_error);
}

}  // namespace
}  // namespace dashboard::platform
