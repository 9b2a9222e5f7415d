// Files that must not tear: replacement never shows a partial file, and the
// change lock holds between threads (between processes: files_posix_test.cpp
// and files_windows_test.cpp).
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/file_access.hpp"
#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

TEST(Files, MissingFileReadsAsNothing) {
  testing::TempDir dir;
  EXPECT_FALSE(read_file(dir / "missing").has_value());
  EXPECT_THROW(read_file(dir.path()), std::runtime_error);
}

TEST(Files, RegularFilesReadUpToTheirLimitAndFoldersAreRefused) {
  testing::TempDir dir;
  testing::write_text(dir / "공문.hwp", "0123456789");
  EXPECT_EQ(read_regular_file(dir / "공문.hwp", 100), "0123456789");
  EXPECT_EQ(read_regular_file(dir / "공문.hwp", 4), "0123");
  EXPECT_EQ(read_regular_file(dir / "없음.hwp", 100), std::nullopt);
  std::filesystem::create_directory(dir / "폴더.hwp");
  EXPECT_THROW(read_regular_file(dir / "폴더.hwp", 100), NotRegularFile);
  EXPECT_FALSE(is_link(dir / "공문.hwp"));
  EXPECT_FALSE(is_link(dir / "폴더.hwp"));
  EXPECT_FALSE(is_link(dir / "없음.hwp"));
}

TEST(Files, TruncateCutsALongerFileAndLeavesAShorterOne) {
  testing::TempDir dir;
  const auto file = dir / "ledger.jsonl";
  testing::write_text(file, "{\"a\": 1}\n{\"b\"");
  truncate_file(file, 9);
  EXPECT_EQ(read_file(file), "{\"a\": 1}\n");
  truncate_file(file, 100);
  EXPECT_EQ(read_file(file), "{\"a\": 1}\n");
  truncate_file(file, 0);
  EXPECT_EQ(read_file(file), "");
  EXPECT_THROW(truncate_file(dir / "none", 0), std::runtime_error);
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
    // On Windows a replacement waits while the file is open: a reader that
    // reopened it at once every time could keep the writer out past its
    // patience on a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  EXPECT_GT(reads, 0);
}

TEST(Files, NativeLineEnds) {
#ifdef _WIN32
  const char* crlf_here = "[\r\n  1\r\n]\r\n\r\n";
#else
  const char* crlf_here = "[\n  1\n]\n\n";
#endif
  EXPECT_EQ(with_native_line_ends("[\n  1\n]\n\n"), crlf_here);
  // What already ends a line with CR LF keeps it, and a lone CR stays.
  EXPECT_EQ(with_native_line_ends("a\r\nb\rc"), "a\r\nb\rc");
  EXPECT_EQ(with_native_line_ends(""), "");
}

TEST(Files, KoreanNamesRoundTrip) {
  testing::TempDir dir;
  const auto file = dir.path() / platform::path_from_utf8("공문 상태") / platform::path_from_utf8("메모 파일.csv");
  create_parent_dirs(file);
  replace_file(file, "첫째");
  append_file(file, ",둘째");
  { FileLock lock(file); }
  EXPECT_EQ(read_file(file), "첫째,둘째");
  EXPECT_EQ(testing::read_text(file), "첫째,둘째");
  // The directory holds the names as they were given, the lock file's too.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    names.push_back(platform::path_to_utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"메모 파일.csv", "메모 파일.csv.lock"}));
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

}  // namespace
}  // namespace dashboard::platform
