// The settings file behind the environment: which lines of the PowerShell
// script count and how their values are read, that the environment wins, that
// nothing in the file is run, and that a base directory without the file adds
// nothing.
#include "common/env.hpp"

#include <gtest/gtest.h>

#include <set>

#include "common/settings.hpp"
#include "platform/files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::common {
namespace {

using Assignments = std::vector<std::pair<std::string, std::string>>;

// The right side must be one complete quoted string, with nothing but blanks or a comment after
// it. That is why `$env:B = $env:C`, the unterminated string and the one with trailing junk give
// no entry. In double quotes a backtick keeps the next character and a doubled quote gives one, so
// x`"y``z`$w""v becomes x"y`z$w"v.
TEST(SettingsScript, OnlyAssignmentsOfEnvVariablesCount) {
  struct Case {
    const char* name;
    std::string text;
    // A list of pairs, not a map, so that order and repeats are compared too: A, B, A must come
    // back as three entries.
    Assignments expected;
  } cases[] = {
      {"double quotes", "$env:PAPYRN_API_KEY = \"sk-1\"\r\n", {{"PAPYRN_API_KEY", "sk-1"}}},
      {"single quotes, no blanks", "$env:PAPYRN_API_MODEL='glm'", {{"PAPYRN_API_MODEL", "glm"}}},
      {"indented, comment after", "  $ENV:PAPYRN_DASHBOARD_PORT = \"8788\"  # 포트", {{"PAPYRN_DASHBOARD_PORT", "8788"}}},
      {"Korean value, byte-order mark", "\xEF\xBB\xBF$env:PAPYRN_CHAT_CLI_MODEL = \"모델\"",
       {{"PAPYRN_CHAT_CLI_MODEL", "모델"}}},
      {"empty value", "$env:PAPYRN_API_KEY = \"\"", {{"PAPYRN_API_KEY", ""}}},
      {"escapes in double quotes", "$env:A = \"x`\"y``z`$w\"\"v\"", {{"A", "x\"y`z$w\"v"}}},
      {"doubled quote in single quotes", "$env:A = 'it''s'", {{"A", "it's"}}},
      {"no expansion", "$env:A = \"$(Remove-Item C:\\x)\"", {{"A", "$(Remove-Item C:\\x)"}}},
      {"a Windows path", "$env:PAPYRN_DASHBOARD_DB = \"D:\\공문\\state\\dashboard.db\"",
       {{"PAPYRN_DASHBOARD_DB", "D:\\공문\\state\\dashboard.db"}}},
      {"comments and other statements",
       "# $env:A = \"commented\"\nWrite-Host hi\n$env:B = $env:C\n$x = \"y\"\n$env:D = \"unterminated\n"
       "$env:E = \"trailing\" junk\n$env: = \"no name\"\n",
       {}},
      {"in order, repeats kept", "$env:A = \"1\"\n$env:B = \"2\"\n$env:A = \"3\"\n",
       {{"A", "1"}, {"B", "2"}, {"A", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_settings_script(c.text), c.expected);
  }
}

TEST(SettingsFile, FillsWhatTheEnvironmentLacksAndTheEnvironmentWins) {
  testing::TempDir base;
  std::filesystem::create_directories(base / "config");
  // The lines end in \r\n, so the port also shows that the carriage return does not end up in the
  // value.
  platform::replace_file(base / SETTINGS_FILE,
                         "$env:PAPYRN_API_KEY = \"from-file\"\r\n$env:PAPYRN_API_MODEL = \"file-model\"\r\n"
                         "$env:PAPYRN_DASHBOARD_PORT = \"8799\"\r\n");
  testing::ScopedEnv model("PAPYRN_API_MODEL", "env-model");
  // The guard takes a value, so a placeholder is set and removed at once. The variable is then
  // absent, which is the case the file has to fill.
  testing::ScopedEnv key("PAPYRN_API_KEY", "placeholder");
  testing::unset_env("PAPYRN_API_KEY");
  testing::ScopedEnv port("PAPYRN_DASHBOARD_PORT", "placeholder");
  testing::unset_env("PAPYRN_DASHBOARD_PORT");
  Settings s = Settings::from_environment(base.path());
  EXPECT_EQ(s.chat.API_KEY, "from-file");
  // Both sources name a model, and the environment's must win.
  EXPECT_EQ(s.chat.API_MODEL, "env-model");
  EXPECT_EQ(s.DASHBOARD_PORT, 8799);

  // Read in the same process after the first one: had the file's values been put into the process
  // environment, "from-file" and 8799 would turn up here.
  testing::TempDir without;
  s = Settings::from_environment(without.path());
  EXPECT_EQ(s.chat.API_KEY, "") << "another base directory has no file";
  EXPECT_EQ(s.DASHBOARD_PORT, 8787);
}

// The template the installer writes lists every setting, each commented out,
// and each line reads as an assignment once its "# " is taken off.
TEST(SettingsTemplate, ListsEverySettingCommentedOut) {
  // The real template from the source tree, so an edit to it can fail this test.
  const auto text = platform::read_file(std::filesystem::path(DASHBOARD_SOURCE_DIR) / "packaging/windows/papyrn_env.ps1");
  ASSERT_TRUE(text);
  // As shipped, the template must set nothing.
  EXPECT_TRUE(parse_settings_script(*text).empty());
  std::string uncommented;
  for (std::size_t start = 0; start < text->size();) {
    std::size_t end = text->find('\n', start);
    // Keeps the line feed, so the lines stay apart when joined. For "ab\ncd" the pieces are "ab\n"
    // and "cd"; the second finds no line feed and moves start to the end of the text.
    std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    start = end == std::string::npos ? text->size() : end + 1;
    // Lines of plain explanation do not start this way and stay comments.
    if (line.starts_with("# $env:")) line.erase(0, 2);
    uncommented += line;
  }
  std::set<std::string> names;
  for (const auto& [name, value] : parse_settings_script(uncommented)) names.insert(name);
  const std::set<std::string> every = {
      "PAPYRN_DASHBOARD_PORT", "PAPYRN_DASHBOARD_HTML", "PAPYRN_DASHBOARD_DB", "PAPYRN_FEEDBACK_CSV",
      "PAPYRN_CARD_STATUS_CSV", "PAPYRN_CARD_ASSIGNMENT_CSV", "PAPYRN_GROUP_LINKS_CSV", "PAPYRN_CARD_DEADLINES_CSV",
      "PAPYRN_SCHEDULE_CSV", "PAPYRN_CHAT_BACKEND", "PAPYRN_AI_PROVIDER", "PAPYRN_AI_EXECUTABLE",
      "PAPYRN_CHAT_CLI_PROVIDER", "PAPYRN_CHAT_CLI_EXECUTABLE", "PAPYRN_CHAT_CLI_MODEL", "PAPYRN_CHAT_CLI_TOOLS",
      "PAPYRN_API_FORMAT", "PAPYRN_API_KEY", "PAPYRN_API_BASE_URL", "PAPYRN_API_MODEL", "PAPYRN_CHAT_TIMEOUT",
      "PAPYRN_CHAT_MAX_TOKENS", "PAPYRN_CHAT_MAX_HISTORY_TURNS", "PAPYRN_CHAT_SETTINGS_FILE",
      "PAPYRN_CHAT_HISTORY_FILE", "PAPYRN_WATCH_DIR", "PAPYRN_AI_BACKEND", "PAPYRN_AI_ANALYSIS", "PAPYRN_NOTIFY"};
  // Equality works both ways: a new setting must be added to the template and to this list, and a
  // removed one taken out of both.
  EXPECT_EQ(names, every);
}

}  // namespace
}  // namespace dashboard::common
