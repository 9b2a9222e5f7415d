// The start check of where the state lives: a folder that a sync client keeps,
// the temporary copy of a program run from a zip (only for state below the
// program's own folder), a folder that cannot be written, and the plain local
// folder that passes.
#include "common/state_location.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::common {
namespace {

namespace fs = std::filesystem;

Settings below(const fs::path& base) {
  Settings s = Settings::in_directory(base / "state");
  s.app_base_dir = base;
  return s;
}

TEST(StateLocation, EachProblemIsNamedAndAPlainFolderPasses) {
  testing::TempDir dir;
  const fs::path program = dir / "program";
  const fs::path elsewhere = dir / "elsewhere";
  platform::replace_file(dir / "a-file", "not a folder");

  Settings in_place = below(program);
  Settings moved = below(program);
  moved.DB_PATH = elsewhere / "dashboard.db";
  Settings all_elsewhere = Settings::in_directory(elsewhere);
  all_elsewhere.app_base_dir = program;
  Settings blocked = below(program);
  blocked.CARD_STATUS_CSV_PATH = dir / "a-file" / "card_status.csv";

  struct Case {
    const char* name;
    Settings settings;
    platform::UnsafeStateFolders unsafe;
    const char* expected;  // a part of the message, or nothing
  } cases[] = {
      {"a plain local folder", in_place, {}, nullptr},
      {"the program's folder synced", in_place, {{}, {dir.path()}}, "OneDrive"},
      {"only the database synced", moved, {{}, {elsewhere}}, "OneDrive"},
      {"another folder synced", in_place, {{}, {elsewhere}}, nullptr},
      {"run from the temporary folder", in_place, {{dir.path()}, {}}, "임시 폴더"},
      {"state set outside the temporary copy", all_elsewhere, {{dir.path()}, {}}, nullptr},
      {"a folder that cannot be made", blocked, {}, "쓸 수 없어"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> problem = state_location_problem(c.settings, c.unsafe);
    if (c.expected == nullptr) {
      EXPECT_FALSE(problem) << *problem;
    } else {
      ASSERT_TRUE(problem);
      EXPECT_NE(problem->find(c.expected), std::string::npos) << *problem;
      EXPECT_NE(problem->find("papyrn-dashboard-setup.exe"), std::string::npos) << "says what to do";
    }
  }
  EXPECT_FALSE(fs::exists(program / "state" / ".papyrn-write-check")) << "the probe is removed";
}

}  // namespace
}  // namespace dashboard::common
