// What a start removes: the leftovers of processes that ended in the middle of
// their work, beside the state files and in the temporary directory, and
// nothing of a process that still runs.
#include "server/state_cleanup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.hpp"
#include "platform/temp_dir.hpp"
#include "server/dashboard_port.hpp"
#include "server/watcher_state.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

namespace fs = std::filesystem;
using dashboard::testing::write_text;

// No running process has this id on either system.
const std::string ENDED_PROCESS = "2147483646";

TEST(StateCleanup, RemovesWhatEndedProcessesLeftAndKeepsWhatRunningOnesUse) {
  dashboard::testing::TempDir dir;
  dashboard::testing::TempDir tmp;
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(tmp.path()));
  const common::Settings settings = common::Settings::in_directory(dir / "state");

  const fs::path left_call = tmp / ("papyrn-chat-in-" + ENDED_PROCESS + "-Ab12Cd");
  write_text(left_call / "in.txt", "[사용자] [문서] 가려진 공문");
  const fs::path left_output = tmp / ("papyrn-chat-" + ENDED_PROCESS + "-Ab12Cd");
  write_text(left_output / "out.txt", "답");
  platform::TempDir running_call("papyrn-chat-in-");
  write_text(running_call / "in.txt", "a call in progress");

  std::vector<fs::path> left_rewrites;
  for (const fs::path& file : {settings.FEEDBACK_CSV_PATH, settings.CARD_DEADLINES_CSV_PATH, watcher_state_path(settings),
                               port_file_path(settings)}) {
    fs::path left = file;
    left += ".tmp-" + ENDED_PROCESS + "-0";
    write_text(left, "half a rewrite");
    left_rewrites.push_back(left);
  }

  remove_stale_temporary_files(settings);

  EXPECT_FALSE(fs::exists(left_call));
  EXPECT_FALSE(fs::exists(left_output));
  for (const fs::path& left : left_rewrites) EXPECT_FALSE(fs::exists(left)) << left;
  EXPECT_TRUE(fs::exists(running_call / "in.txt"));
}

}  // namespace
}  // namespace dashboard::server
