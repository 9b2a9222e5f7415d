// File replacement never tears and never leaves its temporary file behind.
#include "common/files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/temp_dir.hpp"

namespace dashboard::common {
namespace {

TEST(Files, MissingFileReadsAsNothing) {
  testing::TempDir dir;
  EXPECT_FALSE(read_file(dir / "missing").has_value());
  // Only a missing file counts as nothing; a path that exists but cannot be read as a file, such
  // as a directory, throws.
  EXPECT_THROW(read_file(dir.path()), std::runtime_error);
}

TEST(Files, ReplaceLeavesOnlyTheTarget) {
  testing::TempDir dir;
  replace_file(dir / "f.csv", "one");
  replace_file(dir / "f.csv", "two");
  EXPECT_EQ(read_file(dir / "f.csv"), "two");
  // Counts the directory's entries, so a leftover temporary file would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_THROW(replace_file(dir / "no" / "f.csv", "x"), std::runtime_error);
}

TEST(Files, ReadersNeverSeeAPartialFile) {
  testing::TempDir dir;
  // Different letters and lengths make a mixed or cut-off text unequal to both.
  const std::string a(200000, 'a'), b(300000, 'b');
  replace_file(dir / "f", a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) replace_file(dir / "f", i % 2 ? a : b, false);
    done = true;
  });
  int reads = 0;
  while (!done) {
    // value() throws when the file is missing, so a moment without the file during a replacement
    // fails the test too.
    std::string got = read_file(dir / "f").value();
    ASSERT_TRUE(got == a || got == b) << got.size();
    ++reads;
  }
  writer.join();
  // Without a single read the loop would have checked nothing.
  EXPECT_GT(reads, 0);
}

TEST(Files, OneLockPerFileWhateverTheSpelling) {
  testing::TempDir dir;
  // Compares addresses: both spellings must lead to the same lock object.
  EXPECT_EQ(&file_lock(dir / "x.csv"), &file_lock(dir.path() / "." / "x.csv"));
  EXPECT_NE(&file_lock(dir / "x.csv"), &file_lock(dir / "y.csv"));
}

}  // namespace
}  // namespace dashboard::common
