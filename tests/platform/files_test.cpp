// Files that must not tear: replacement never shows a partial file, and the
// change lock holds between threads and between processes.
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

TEST(Files, MissingFileReadsAsNothing) {
  testing::TempDir dir;
  EXPECT_FALSE(read_file(dir / "missing").has_value());
  EXPECT_THROW(read_file(dir.path()), std::runtime_error);
}

TEST(Files, ReplaceLeavesOnlyTheTarget) {
  testing::TempDir dir;
  replace_file(dir / "f.csv", "one");
  replace_file(dir / "f.csv", "two");
  EXPECT_EQ(read_file(dir / "f.csv"), "two");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_THROW(replace_file(dir / "no" / "f.csv", "x"), std::runtime_error);
}

TEST(Files, ReadersNeverSeeAPartialFile) {
  testing::TempDir dir;
  const std::string a(200000, 'a'), b(300000, 'b');
  replace_file(dir / "f", a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) replace_file(dir / "f", i % 2 ? a : b, false);
    done = true;
  });
  int reads = 0;
  while (!done) {
    std::string got = read_file(dir / "f").value();
    ASSERT_TRUE(got == a || got == b) << got.size();
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
}

TEST(Files, LockCreatesItsDirectoryAndSerialisesThreads) {
  testing::TempDir dir;
  const auto file = dir / "state" / "x.csv";
  int inside = 0, most = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // The same file under another spelling takes the same lock.
        FileLock lock(i % 2 ? file : dir.path() / "state" / "." / "x.csv");
        most = std::max(most, ++inside);
        std::this_thread::yield();
        --inside;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(most, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "state" / "x.csv.lock"));
}

// Another process holding the lock file keeps this one waiting until it lets go.
TEST(Files, LockWaitsForAnotherProcess) {
  testing::TempDir dir;
  const auto file = dir / "card_status.csv";
  testing::Subprocess holder({"/usr/bin/flock", "-x", file.string() + ".lock", "-c", "echo held; sleep 0.6"}, {});
  ASSERT_EQ(holder.read_lines(1, 10s), "held\n");
  auto start = std::chrono::steady_clock::now();
  { FileLock lock(file); }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(holder.wait(10s), 0);
}

}  // namespace
}  // namespace dashboard::platform
