// Temporary directories: where they are made, that each is new and names its
// process, that they go away with their contents on every path, and that a
// later start removes those a killed process left (that each is private:
// temp_dir_posix_test.cpp, temp_dir_windows_test.cpp).
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

// Both directories are made with one prefix in one process, so prefix and process id alone could
// not tell their names apart; the part after the id has to.
TEST(TempDir, IsANewPrivateDirectoryWithThePrefixInTheSystemTemporaryDirectory) {
  dashboard::testing::TempDir root;
  // This has to come before the first TempDir, whose place is read from the variable. Locals end
  // in reverse order, so both directories are gone before root is.
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(root.path()));
  TempDir a("papyrn-chat-in-");
  TempDir b("papyrn-chat-in-");
  EXPECT_NE(a.path(), b.path());
  for (const TempDir* dir : {&a, &b}) {
    EXPECT_EQ(dir->path().parent_path(), root.path());
    std::string name = platform::path_to_utf8(dir->path().filename());
    // Searching from position 0 only makes this a starts-with check: a prefix found further on
    // gives npos, not 0.
    EXPECT_EQ(name.rfind("papyrn-chat-in-", 0), 0u) << name;
    EXPECT_GT(name.size(), std::string("papyrn-chat-in-").size()) << name;
    EXPECT_TRUE(fs::is_directory(dir->path()));
    std::optional<long long> pid = temp_dir_process(name, "papyrn-chat-in-");
    // ASSERT, not EXPECT: the next line dereferences pid, which must not happen when it is empty.
    ASSERT_TRUE(pid) << name;
    EXPECT_TRUE(process_start_time(*pid)) << "the id of this running process: " << name;
  }
  EXPECT_EQ(a / "in.txt", a.path() / "in.txt");
}

TEST(TempDir, IsRemovedWithItsContentsWhenItsScopeEnds) {
  // Declared outside the block because the path is needed after dir, which owns the directory, has
  // ended.
  fs::path kept;
  {
    TempDir dir("papyrn-chat-");
    kept = dir.path();
    dashboard::testing::write_text(dir / "out.txt", "output");
    // A file two levels down makes the removal recursive; deleting just the direct entries would
    // leave the directory standing.
    dashboard::testing::write_text(dir / "nested" / "deeper" / "file", "x");
  }
  EXPECT_FALSE(fs::exists(kept));

  // The exception is caught here so that the stack unwinds and dir's destructor runs before the
  // check below.
  try {
    TempDir dir("papyrn-chat-");
    kept = dir.path();
    dashboard::testing::write_text(dir / "in.txt", "input");
    throw std::runtime_error("the call failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, ThrowsASystemErrorWhenTheDirectoryCannotBeMade) {
  dashboard::testing::TempDir root;
  // Nothing creates "missing", so the new directory would have no parent and making it fails.
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(root / "missing"));
  EXPECT_THROW(TempDir("papyrn-chat-"), std::system_error);
}

// A name counts when the prefix is followed by digits, a hyphen and at least one more character.
// With "papyrn-chat-in-" the first name leaves "123-abcDE9" and gives 123; with "papyrn-chat-" it
// leaves "in-123-abcDE9", which starts with no digit and gives nothing. A number too large for
// long long gives nothing either.
TEST(TempDirProcess, IsReadFromTheNameAfterItsPrefix) {
  struct {
    const char* name;
    const char* prefix;
    std::optional<long long> expected;
  } cases[] = {
      {"papyrn-chat-in-123-abcDE9", "papyrn-chat-in-", 123},
      {"papyrn-chat-7-x", "papyrn-chat-", 7},
      // The shorter prefix does not take the longer one's names.
      {"papyrn-chat-in-123-abcDE9", "papyrn-chat-", std::nullopt},
      // Names of before the process id was in them.
      {"papyrn-chat-in-HDB0B5", "papyrn-chat-in-", std::nullopt},
      {"papyrn-chat-in-123-", "papyrn-chat-in-", std::nullopt},
      {"papyrn-chat-in--abc", "papyrn-chat-in-", std::nullopt},
      {"papyrn-chat-in-12a-abc", "papyrn-chat-in-", std::nullopt},
      {"papyrn-chat-in-99999999999999999999999-abc", "papyrn-chat-in-", std::nullopt},
      {"papyrn-pdf-123-abc", "papyrn-chat-in-", std::nullopt},
      {"", "papyrn-chat-in-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(temp_dir_process(c.name, c.prefix), c.expected) << c.name;
}

// A process id no running process has on either system: above Linux's
// largest, and not a multiple of four as Windows gives them.
constexpr long long ENDED_PROCESS = 2147483646;

TEST(RemoveStaleTempDirs, RemovesOnlyWhatEndedProcessesLeftWithTheGivenPrefixes) {
  dashboard::testing::TempDir root;
  dashboard::testing::ScopedEnv tmpdir(dashboard::testing::TEMP_DIR_VARIABLE, platform::path_to_utf8(root.path()));
  const std::string ended = std::to_string(ENDED_PROCESS);
  // Each directory gets a file, so removing it means removing contents too, and the checks on
  // survivors can look for the file itself.
  auto make = [&root](const std::string& name) {
    dashboard::testing::write_text(root / name / "in.txt", "masked text");
    return root / name;
  };
  const fs::path left_input = make("papyrn-chat-in-" + ended + "-abc123");
  const fs::path left_output = make("papyrn-chat-" + ended + "-abc123");
  const fs::path other_prefix = make("papyrn-pdf-" + ended + "-abc123");
  // No process id can be read from this name, so nothing shows that its owner ended, and it stays.
  const fs::path old_name = make("papyrn-chat-in-abc123");
  // Prefix and ended id both match here; being a regular file is the one thing that keeps it.
  dashboard::testing::write_text(root / ("papyrn-chat-in-" + ended + "-file"), "a file, not a directory");
  // Carries the id of this very process, so it must survive although its prefix is on the list.
  TempDir running("papyrn-chat-in-");
  dashboard::testing::write_text(running / "in.txt", "a call in progress");

  // Both prefixes are needed: "papyrn-chat-" does not match left_input, whose name goes on with
  // "in-" where the id should be.
  remove_stale_temp_dirs({"papyrn-chat-in-", "papyrn-chat-"});

  EXPECT_FALSE(fs::exists(left_input));
  EXPECT_FALSE(fs::exists(left_output));
  EXPECT_TRUE(fs::exists(running / "in.txt"));
  EXPECT_TRUE(fs::exists(other_prefix / "in.txt"));
  EXPECT_TRUE(fs::exists(old_name / "in.txt"));
  EXPECT_TRUE(fs::exists(root / ("papyrn-chat-in-" + ended + "-file")));
}

}  // namespace
}  // namespace dashboard::platform
