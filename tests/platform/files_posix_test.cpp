// The change lock against another process on POSIX: flock(1) holds the lock
// file the way another dashboard process would. What a watched folder may hold
// in place of a file: links, a pipe with no writer, a device.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/file_access.hpp"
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

// Each is refused at once, without following the link, waiting for a writer of
// the pipe or reading the device's endless bytes.
TEST(Files, ReadingARegularFileRefusesWhatIsNone) {
  testing::TempDir dir;
  const auto outside = dir / "outside.txt";
  testing::write_text(outside, "비밀");
  const auto fifo = dir / "pipe.hwp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(outside, dir / "link.hwp");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.hwp");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.hwp");
  std::filesystem::create_directory_symlink(dir.path(), dir / "folder-link");
  struct {
    const char* name;
    bool link;
  } cases[] = {{"pipe.hwp", false}, {"link.hwp", true}, {"zero.hwp", true}, {"dangling.hwp", true},
               {"folder-link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_link(dir / c.name), c.link);
    auto read = std::async(std::launch::async, [&] { return read_regular_file(dir / c.name, 1 << 20); });
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready) << "the open waited";
    EXPECT_THROW(read.get(), NotRegularFile);
  }
  EXPECT_THROW(read_regular_file("/dev/null", 10), NotRegularFile);
  // The watched folder itself may be a link: only the last part of the name is refused.
  EXPECT_EQ(read_regular_file(dir / "folder-link" / "outside.txt", 100), "비밀");
  EXPECT_FALSE(is_link(outside));
}

}  // namespace
}  // namespace dashboard::platform
