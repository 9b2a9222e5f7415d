// The file layer on Windows: the change lock against another process, a
// replacement while a reader still holds the file, replacement by a relative
// name (the move needs absolute ones), and a reader that never stands in a
// writer's way for longer than its read.
#include "platform/files.hpp"
#include "platform/file_access.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/paths.hpp"
#include "support/fake_tool.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

// Another process holding the lock keeps this one waiting until it lets go.
TEST(Files, LockWaitsForAnotherProcess) {
  testing::TempDir dir;
  const auto file = dir / "card_status.csv";
  auto holder_tool = testing::install_fake_tool(dir / "tools", "holder",
                                                "lock " + path_to_utf8(file) + "\nout held\\n\nsleep 600\n");
  testing::Subprocess holder({path_to_utf8(holder_tool)}, {});
  ASSERT_EQ(holder.read_lines(1, 10s), "held\n");
  auto start = std::chrono::steady_clock::now();
  { FileLock lock(file); }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(holder.wait(10s), 0);
}

// A reader that holds the file open (with every kind of sharing, as read_file
// opens it) delays the replacement; the writer tries again until it is gone.
TEST(Files, ReplacementWaitsOutAReaderThatHoldsTheFile) {
  testing::TempDir dir;
  const auto file = dir / "chat_history.json";
  replace_file(file, "old");
  HANDLE reader = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread let_go([reader] {
    std::this_thread::sleep_for(300ms);
    ::CloseHandle(reader);
  });
  replace_file(file, "new");
  let_go.join();
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

TEST(Files, ReplacementByARelativeName) {
  testing::TempDir dir;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  replace_file("relative.csv", "one");
  replace_file("relative.csv", "two");
  std::filesystem::current_path(before);
  EXPECT_EQ(read_file(dir / "relative.csv"), "two");
}

TEST(Files, AFailedReplacementLeavesTheTarget) {
  testing::TempDir dir;
  const auto file = dir / "card_status.csv";
  replace_file(file, "kept");
  // A reader that shares nothing: the move can never happen.
  HANDLE holder = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_THROW(replace_file(file, "lost"), std::runtime_error);
  ::CloseHandle(holder);
  EXPECT_EQ(read_file(file), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// State below a folder whose path passes MAX_PATH: every file call takes the
// long form, whatever the system's long-path setting.
TEST(Files, PathsLongerThanMaxPathWork) {
  testing::TempDir dir;
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 300) deep /= L"긴 폴더 이름 0123456789";
  const auto file = deep / "state" / "card_status.csv";
  create_parent_dirs(file);
  { FileLock lock(file); }
  replace_file(file, "one");
  replace_file(file, "two");
  append_file(file, "+three");
  EXPECT_EQ(read_file(file), "two+three");
  EXPECT_TRUE(std::filesystem::exists(system_path(file)));
}

// A symbolic link in a watched folder is seen as one from its entry and is
// never read through. Wine makes a link as a link of the host, which it then
// reports as a plain file; Windows gives links to users without rights only in
// developer mode, so where it makes none the test says so and skips.
TEST(Files, RealWindowsASymbolicLinkIsSeenAndNotFollowed) {
  if (testing::running_under_wine()) GTEST_SKIP() << "needs real Windows: Wine shows a link as the file it points to";
  testing::TempDir dir;
  const auto target = dir / "비밀.txt";
  testing::write_text(target, "비밀");
  const auto link = dir / "링크.hwp";
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system made no symbolic link (error " << ::GetLastError() << ")";
  }
  EXPECT_TRUE(is_link(link));
  EXPECT_FALSE(is_link(target));
  EXPECT_THROW(read_regular_file(link, 100), NotRegularFile);
  EXPECT_EQ(read_regular_file(target, 100), "비밀");
}

}  // namespace
}  // namespace dashboard::platform
