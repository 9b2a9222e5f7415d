// The platform layer's Windows calls: the desktop's opener through
// ShellExecuteW (the test prefix's handlers record instead of opening), the
// base directory of a program in a Korean folder, file: URLs, and the
// environment, where a variable set to empty text still counts as set.
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/env.hpp"
#include "support/fake_opener.hpp"
#include "support/fake_tool.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

// The opener tests ask the desktop to open something and then read the handler's log, since the
// handler may write after the call has returned. wait_for_lines polls that log up to 250 times, 20
// ms apart, so about five seconds, and hands back the last text read even when too few lines came;
// the caller's comparison then shows what did arrive. The remaining tests compare paths, URLs and
// environment values with literal results, passing text as UTF-8.
std::string wait_for_lines(const std::filesystem::path& log, int lines) {
  std::string text;
  for (int i = 0; i < 250; ++i) {
    text = testing::read_text(log);
    if (std::count(text.begin(), text.end(), '\n') >= lines) break;
    std::this_thread::sleep_for(20ms);
  }
  return text;
}

TEST(OpenWithDefaultApp, HandsFilesAndUrlsToTheirHandlerWhole) {
  testing::TempDir dir;
  auto log = dir / "opened.log";
  // The returned settings go back through restore_env at the end, so later tests see the old
  // environment.
  testing::Environment replaced = testing::install_fake_opener(dir / "bin", log);
  auto document = dir.path() / path_from_utf8("공문 안내; & rm x.hwp");
  testing::write_text(document, "x");
  ASSERT_TRUE(open_with_default_app(path_to_utf8(document)));
  EXPECT_EQ(wait_for_lines(log, 1), path_to_utf8(document) + "\n");
  ASSERT_TRUE(open_with_default_app("http://127.0.0.1:8787/"));
  // The log grows, so the first line is still there and the wait is for two lines in total.
  EXPECT_EQ(wait_for_lines(log, 2), path_to_utf8(document) + "\nhttp://127.0.0.1:8787/\n");
  testing::restore_env(replaced);
}

TEST(OpenWithDefaultApp, FailsForAFileTypeWithNoHandler) {
  testing::TempDir dir;
  auto file = dir / "x.no-such-type-for-this-test";
  testing::write_text(file, "x");
  // The file exists, so a missing file cannot be the reason for the failure.
  EXPECT_FALSE(open_with_default_app(path_to_utf8(file)));
}

TEST(AppBaseDir, IsTheFolderOfTheProgramAlsoWhenItsNameIsKorean) {
  testing::TempDir dir;
  auto folder = dir.path() / path_from_utf8("공문 대시보드");
  auto tool = testing::install_fake_tool(folder, "tool", "record-base-dir\n");
  ASSERT_EQ(run_program(ProgramCall{path_to_utf8(tool), {}}, std::chrono::seconds(10)).exit_code, 0);
  // The expected side is canonical, so the recorded folder must already be the resolved path.
  EXPECT_EQ(path_from_utf8(testing::read_text(folder / "base_dir")), std::filesystem::canonical(folder));
  EXPECT_EQ(app_base_dir(), std::filesystem::canonical(std::filesystem::path(DASHBOARD_BIN_DIR)));
}

TEST(FileUrl, HasThreeSlashesForwardSeparatorsAndEscapesOnlyWhatEndsAPath) {
  EXPECT_EQ(file_url(path_from_utf8("C:\\Users\\홍 길동\\dashboard.html")), "file:///C:/Users/홍%20길동/dashboard.html");
  // A bare # would start a fragment and ? a query; % is escaped too, or a reader could take it for
  // the start of an escape.
  EXPECT_EQ(file_url("C:\\a#b\\100%\\x?.html"), "file:///C:/a%23b/100%25/x%3F.html");
  // A network path's server becomes the URL's host, hence two slashes instead of three.
  EXPECT_EQ(file_url("\\\\server\\share\\page.html"), "file://server/share/page.html");
}

TEST(Environment, SetButEmptyCountsAsSetAndTextIsUtf8) {
  testing::set_env("DASHBOARD_TEST_EMPTY", "");
  testing::set_env("DASHBOARD_TEST_KOREAN", "공문 상태\\메모.csv");
  testing::unset_env("DASHBOARD_TEST_MISSING");
  EXPECT_EQ(env_value("DASHBOARD_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env_value("DASHBOARD_TEST_KOREAN"), std::optional<std::string>("공문 상태\\메모.csv"));
  EXPECT_EQ(env_value("DASHBOARD_TEST_MISSING"), std::nullopt);
  const std::string long_value(5000, 'x');
  testing::set_env("DASHBOARD_TEST_LONG", long_value);
  EXPECT_EQ(env_value("DASHBOARD_TEST_LONG"), long_value);
}

}  // namespace
}  // namespace dashboard::platform
