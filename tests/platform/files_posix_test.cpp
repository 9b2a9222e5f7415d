// The change lock against another process on POSIX: flock(1) holds the lock
// file the way another dashboard process would.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

// Another process holding the lock file keeps this one waiting until it lets go.
TEST(Files, LockWaitsForAnotherProcess) {
  testing::TempDir dir;
  const auto file = dir / "card_status.csv";
  testing::Subprocess holder({"/usr/bin/flock", "-x", platform::path_to_utf8(file) + ".lock", "-c", "echo held; sleep 0.6"}, {});
  ASSERT_EQ(holder.read_lines(1, 10s), "held\n");
  auto start = std::chrono::steady_clock::now();
  { FileLock lock(file); }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(holder.wait(10s), 0);
}

}  // namespace
}  // namespace dashboard::platform
