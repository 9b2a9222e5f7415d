// A temporary directory on Windows is private: a protected access list whose
// one entry is this user (Wine keeps no access list of a directory, it makes
// one up from the Unix mode, so that runs on Windows itself only); and it is
// removed even when a file in it is held for a while after the call.
#include "platform/temp_dir.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/private_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

TEST(RealWindowsTempDir, LetsThisUserAloneIn) {
  if (dashboard::testing::running_under_wine()) {
    GTEST_SKIP() << "needs real Windows: Wine keeps no access list of a directory, it makes one up from the Unix mode";
  }
  TempDir dir("papyrn-chat-in-");
  EXPECT_TRUE(dashboard::testing::is_private_to_this_user(dir.path()));
}

// A scanner that holds a new file for a second: the directory still goes.
TEST(TempDir, IsRemovedOnceAFileHeldForASecondIsLetGo) {
  std::filesystem::path path;
  HANDLE held = INVALID_HANDLE_VALUE;
  std::thread let_go;
  {
    TempDir dir("papyrn-chat-in-");
    path = dir.path();
    {
      std::ofstream(dir / "in.txt") << "x";
    }
    held = ::CreateFileW((dir / "in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    let_go = std::thread([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      ::CloseHandle(held);
    });
  }
  let_go.join();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace dashboard::platform
