// The folder events on Linux: a change wakes a wait, and the writes and closes
// it saw tell whether a file is still being written, also for a file that its
// writer opened before the watch began.
#include "platform/folder_watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/file_access.hpp"
#include "platform/paths.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;
using Writer = FolderWatch::Writer;

// Waits until the watch has seen what the test did (each wait takes every
// event waiting).
void settle(FolderWatch& watch) {
  while (watch.wait(200ms)) {
  }
}

TEST(FolderWatch, WritesAndClosesTellWhetherAFileIsStillBeingWritten) {
  testing::TempDir dir;
  const auto early = dir / "early.hwp";
  // Another program of this user opened it to write before the watch began.
  testing::Subprocess early_writer(
      {"/bin/sh", "-c", "exec 3>>\"$0\"; echo written >&3; echo held; exec sleep 30", platform::path_to_utf8(early)}, {});
  ASSERT_EQ(early_writer.read_lines(1, 10s), "held\n");
  FolderWatch watch({dir.path()});
  ASSERT_EQ(watch.watched(), 1u);
  EXPECT_EQ(watch.writer(early), Writer::unknown);
  EXPECT_TRUE(OpenFiles::now().open_for_writing(early)) << "its writer's descriptor tells instead";

  const auto file = dir / "공문.hwp";
  {
    std::ofstream out(file, std::ios::binary);
    out << "first" << std::flush;
    settle(watch);
    EXPECT_EQ(watch.writer(file), Writer::open);
    EXPECT_FALSE(OpenFiles::now().open_for_writing(file)) << "this process's own descriptors are no writer's";
  }
  settle(watch);
  EXPECT_EQ(watch.writer(file), Writer::closed);
  EXPECT_FALSE(OpenFiles::now().open_for_writing(file));
  {
    std::ofstream again(file, std::ios::binary | std::ios::app);
    again << "more" << std::flush;
    settle(watch);
    EXPECT_EQ(watch.writer(file), Writer::open) << "written again";
  }
  early_writer.interrupt();
  early_writer.wait(10s);
  settle(watch);
  EXPECT_EQ(watch.writer(early), Writer::closed);
  EXPECT_FALSE(OpenFiles::now().open_for_writing(early));

  // A file moved in whole has no writer the events know of; one read is no writer.
  const auto moved = dir / "moved.hwp";
  { std::ofstream(dir / "staged", std::ios::binary) << "whole"; }
  std::filesystem::rename(dir / "staged", moved);
  std::ifstream reader(moved, std::ios::binary);
  settle(watch);
  EXPECT_EQ(watch.writer(moved), Writer::unknown);
  EXPECT_FALSE(OpenFiles::now().open_for_writing(moved));
  std::filesystem::remove(file);
  settle(watch);
  EXPECT_EQ(watch.writer(file), Writer::unknown) << "forgotten once removed";
}

}  // namespace
}  // namespace dashboard::platform
