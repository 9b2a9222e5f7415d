// The chat settings as read from the environment: trimming, lower-casing,
// "set even when empty", the numeric fallbacks, the executable rule and the
// default base URL by format. Every test restores the variables it touched.
#include "common/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/paths.hpp"
#include "support/env.hpp"
#include "support/scoped_env.hpp"

namespace dashboard::common {
namespace {

using dashboard::testing::get_env;
using dashboard::testing::set_env;
using dashboard::testing::unset_env;

// A path as text with forward slashes, whatever separator the system joins with.
std::string generic(const std::filesystem::path& path) { return platform::path_to_utf8(path.generic_u8string()); }

// The sixteen chat variables, and the port so that a stray value of it in the
// test environment cannot make from_environment throw.
const char* const CHAT_VARIABLES[] = {
    "PAPYRN_CHAT_BACKEND",      "PAPYRN_CHAT_SETTINGS_FILE", "PAPYRN_AI_PROVIDER",    "PAPYRN_CHAT_CLI_PROVIDER",
    "PAPYRN_CHAT_CLI_EXECUTABLE", "PAPYRN_AI_EXECUTABLE",    "PAPYRN_CHAT_CLI_MODEL", "PAPYRN_CHAT_CLI_TOOLS",
    "PAPYRN_API_FORMAT",        "PAPYRN_API_KEY",            "PAPYRN_API_BASE_URL",   "PAPYRN_API_MODEL",
    "PAPYRN_CHAT_TIMEOUT",      "PAPYRN_CHAT_MAX_TOKENS",    "PAPYRN_CHAT_MAX_HISTORY_TURNS",
    "PAPYRN_CHAT_HISTORY_FILE", "PAPYRN_DASHBOARD_PORT",
};

// Clears every chat variable for the test and puts the old values back after.
class ChatEnvironment : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The old value must be read before the variable is
  // cleared, or there would be nothing left to put back.
  void SetUp() override {
    for (const char* name : CHAT_VARIABLES) {
      saved_[name] = get_env(name);
      unset_env(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      // Absent and empty are different states for these settings, so a variable that was absent is
      // removed again and not set to an empty text.
      if (value) {
        set_env(name, *value);
      } else {
        unset_env(name);
      }
    }
  }
  // Leaves exactly one chat variable set, so no row of a table sees what the row before it set. A
  // second call undoes the first; a test that needs several variables together has to call set_env
  // itself, as ExecutableRule does.
  static void set(const char* name, const char* value) {
    for (const char* n : CHAT_VARIABLES) unset_env(n);
    set_env(name, value);
  }
  // The expected default paths start with this base. A settings file below it would fill in the
  // cleared variables, so the defaults hold as long as none lies there.
  static ChatSettings read() { return Settings::from_environment("/base").chat; }

 private:
  // An empty optional means that the variable was not set when the test began.
  std::map<std::string, std::optional<std::string>> saved_;
};

// The expected values hang together: the executable follows from the provider, the base URL from
// the format "openai", and the archive directory lies beside the history file.
TEST_F(ChatEnvironment, DefaultsWhenNothingIsSet) {
  ChatSettings c = read();
  EXPECT_EQ(c.CHAT_BACKEND, "cli");
  EXPECT_EQ(c.CHAT_SETTINGS_PATH, "/base/state/chat_settings.json");
  EXPECT_EQ(c.CHAT_CLI_PROVIDER, "claude");
  EXPECT_EQ(c.CHAT_CLI_EXECUTABLE, "claude");
  EXPECT_EQ(c.CHAT_CLI_MODEL, "");
  EXPECT_EQ(c.CHAT_CLI_TOOLS, "");
  EXPECT_EQ(c.API_FORMAT, "openai");
  EXPECT_EQ(c.API_KEY, "");
  EXPECT_EQ(c.API_BASE_URL, "https://open.bigmodel.cn/api/paas/v4/chat/completions");
  EXPECT_EQ(c.API_MODEL, "glm-5.3");
  EXPECT_EQ(c.CHAT_TIMEOUT, 120.0);
  EXPECT_EQ(c.CHAT_MAX_TOKENS, 4096);
  EXPECT_EQ(c.MAX_HISTORY_TURNS, 20);
  EXPECT_EQ(c.CHAT_HISTORY_PATH, "/base/state/chat_history.json");
  EXPECT_EQ(c.CHAT_HISTORY_ARCHIVE_DIR, "/base/state/chat_history_archive");
}

// Backend, provider and format are trimmed and lower-cased. Model, tools, key and base URL are
// trimmed but keep their case, and paths are taken as they are, so " /x/s.json" keeps its leading
// blank. A variable set to an empty text gives an empty value and not the default, as the rows for
// the model and the base URL show. An unknown format such as "azure" still gets the base URL of
// "openai".
TEST_F(ChatEnvironment, TextSettingsAreTrimmedAndSomeLowerCased) {
  static const struct {
    const char* variable;
    const char* value;
    // A lambda without captures converts to this pointer. It returns a copy, so the text outlives
    // the temporary settings it was taken from.
    std::string (*field)(const ChatSettings&);
    const char* expected;
  } cases[] = {
      {"PAPYRN_CHAT_BACKEND", "  API ", [](const ChatSettings& c) { return c.CHAT_BACKEND; }, "api"},
      {"PAPYRN_CHAT_BACKEND", "", [](const ChatSettings& c) { return c.CHAT_BACKEND; }, ""},
      {"PAPYRN_CHAT_BACKEND", "Remote", [](const ChatSettings& c) { return c.CHAT_BACKEND; }, "remote"},
      {"PAPYRN_CHAT_CLI_PROVIDER", " CODEX\t", [](const ChatSettings& c) { return c.CHAT_CLI_PROVIDER; }, "codex"},
      {"PAPYRN_CHAT_CLI_MODEL", " Opus ", [](const ChatSettings& c) { return c.CHAT_CLI_MODEL; }, "Opus"},
      {"PAPYRN_CHAT_CLI_TOOLS", " Read,Grep ", [](const ChatSettings& c) { return c.CHAT_CLI_TOOLS; }, "Read,Grep"},
      {"PAPYRN_API_KEY", "  sk-1 \n", [](const ChatSettings& c) { return c.API_KEY; }, "sk-1"},
      {"PAPYRN_API_MODEL", " GLM-4 ", [](const ChatSettings& c) { return c.API_MODEL; }, "GLM-4"},
      {"PAPYRN_API_MODEL", "", [](const ChatSettings& c) { return c.API_MODEL; }, ""},
      {"PAPYRN_API_FORMAT", " Anthropic ", [](const ChatSettings& c) { return c.API_FORMAT; }, "anthropic"},
      {"PAPYRN_API_FORMAT", " Anthropic ", [](const ChatSettings& c) { return c.API_BASE_URL; },
       "https://open.bigmodel.cn/api/anthropic"},
      {"PAPYRN_API_FORMAT", "azure", [](const ChatSettings& c) { return c.API_BASE_URL; },
       "https://open.bigmodel.cn/api/paas/v4/chat/completions"},
      {"PAPYRN_API_BASE_URL", " https://llm.example/v1 ", [](const ChatSettings& c) { return c.API_BASE_URL; },
       "https://llm.example/v1"},
      {"PAPYRN_API_BASE_URL", "", [](const ChatSettings& c) { return c.API_BASE_URL; }, ""},
      {"PAPYRN_CHAT_SETTINGS_FILE", " /x/s.json", [](const ChatSettings& c) { return generic(c.CHAT_SETTINGS_PATH); },
       " /x/s.json"},
      {"PAPYRN_CHAT_HISTORY_FILE", "/x/h.json", [](const ChatSettings& c) { return generic(c.CHAT_HISTORY_PATH); },
       "/x/h.json"},
      {"PAPYRN_CHAT_HISTORY_FILE", "/x/h.json",
       [](const ChatSettings& c) { return generic(c.CHAT_HISTORY_ARCHIVE_DIR); }, "/x/chat_history_archive"},
  };
  for (const auto& c : cases) {
    set(c.variable, c.value);
    // One variable may have rows for several fields: the format is checked itself and through the
    // base URL it selects, and the history file through the archive directory beside it.
    EXPECT_EQ(c.field(read()), c.expected) << c.variable << "=\"" << c.value << "\"";
  }
}

// The whole text has to be a number: "5x" gives the default 20 and not 5. Blanks around it and a
// plus sign are accepted, and an empty text falls back, unlike in the text settings. There is no
// check of the range for the token limit, so "-5" arrives as -5.
TEST_F(ChatEnvironment, NumericSettingsFallBackWhenTheyDoNotParse) {
  static const struct {
    const char* variable;
    const char* value;
    // A double for all three settings, so that one table serves the timeout with its fraction and
    // the two whole numbers, which are small enough to convert exactly.
    double expected;
  } cases[] = {
      {"PAPYRN_CHAT_TIMEOUT", "abc", 120},        {"PAPYRN_CHAT_TIMEOUT", "", 120},
      {"PAPYRN_CHAT_TIMEOUT", "90.5", 90.5},      {"PAPYRN_CHAT_TIMEOUT", " 30 ", 30},
      {"PAPYRN_CHAT_MAX_TOKENS", "4096.0", 4096}, {"PAPYRN_CHAT_MAX_TOKENS", "1000", 1000},
      {"PAPYRN_CHAT_MAX_TOKENS", "", 4096},       {"PAPYRN_CHAT_MAX_TOKENS", "-5", -5},
      {"PAPYRN_CHAT_MAX_HISTORY_TURNS", "5", 5},  {"PAPYRN_CHAT_MAX_HISTORY_TURNS", "5x", 20},
      {"PAPYRN_CHAT_MAX_HISTORY_TURNS", "+3", 3},
  };
  for (const auto& c : cases) {
    set(c.variable, c.value);
    ChatSettings s = read();
    // Wrapped in std::string so that the text is compared and not the pointers. Whatever is not
    // the timeout or the token limit is read from MAX_HISTORY_TURNS, so a row for a fourth setting
    // needs its own branch here.
    double got = std::string(c.variable) == "PAPYRN_CHAT_TIMEOUT"      ? s.CHAT_TIMEOUT
                 : std::string(c.variable) == "PAPYRN_CHAT_MAX_TOKENS" ? static_cast<double>(s.CHAT_MAX_TOKENS)
                                                                       : static_cast<double>(s.MAX_HISTORY_TURNS);
    EXPECT_EQ(got, c.expected) << c.variable << "=\"" << c.value << "\"";
  }
}

// The chat executable wins when its variable is set, even to an empty text. Otherwise the general
// executable is used if it is not empty and the chat provider is the same as the general one,
// compared in lower case: "codex" and "CODEX" share C:\tools\codex.cmd, while "antigravity" beside
// "codex" must not get it and falls back to "agy". With neither, the provider decides, and
// "gemini" is expected to give "claude".
TEST_F(ChatEnvironment, ExecutableRule) {
  static const struct {
    // In the four inputs nullptr leaves the variable unset and "" sets it to an empty text. The
    // last row and the one with an empty general executable show that the two variables treat an
    // empty text differently.
    const char* ai_provider;
    const char* ai_executable;
    const char* chat_provider;
    const char* chat_executable;
    const char* provider;
    const char* executable;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "claude", "claude"},
      {"codex", "C:\\tools\\codex.cmd", nullptr, nullptr, "codex", "C:\\tools\\codex.cmd"},
      {"codex", "C:\\tools\\codex.cmd", "antigravity", nullptr, "antigravity", "agy"},
      {"codex", "C:\\tools\\codex.cmd", "CODEX", nullptr, "codex", "C:\\tools\\codex.cmd"},
      {nullptr, nullptr, "gemini", nullptr, "gemini", "claude"},
      {nullptr, nullptr, "codex", nullptr, "codex", "codex"},
      {nullptr, "  /opt/claude  ", nullptr, nullptr, "claude", "/opt/claude"},
      {nullptr, "", nullptr, nullptr, "claude", "claude"},
      {nullptr, "/opt/claude", nullptr, " /bin/mine ", "claude", "/bin/mine"},
      {nullptr, "/opt/claude", nullptr, "", "claude", ""},
  };
  for (const auto& c : cases) {
    // Cleared by hand because up to four variables must be set together, which the fixture's set
    // would undo.
    for (const char* n : CHAT_VARIABLES) unset_env(n);
    if (c.ai_provider) set_env("PAPYRN_AI_PROVIDER", c.ai_provider);
    if (c.ai_executable) set_env("PAPYRN_AI_EXECUTABLE", c.ai_executable);
    if (c.chat_provider) set_env("PAPYRN_CHAT_CLI_PROVIDER", c.chat_provider);
    if (c.chat_executable) set_env("PAPYRN_CHAT_CLI_EXECUTABLE", c.chat_executable);
    ChatSettings s = read();
    // Unset inputs are shown as "-", which keeps them apart from empty ones and avoids building a
    // string from a null pointer.
    std::string where = std::string("ai=") + (c.ai_provider ? c.ai_provider : "-") + " exe=" +
                        (c.ai_executable ? c.ai_executable : "-") + " chat=" + (c.chat_provider ? c.chat_provider : "-") +
                        " chat exe=" + (c.chat_executable ? c.chat_executable : "-");
    EXPECT_EQ(s.CHAT_CLI_PROVIDER, c.provider) << where;
    EXPECT_EQ(s.CHAT_CLI_EXECUTABLE, c.executable) << where;
  }
}

// Paths travel as UTF-8 from the environment to the file system; on Windows a
// conversion through the ANSI code page would lose every Korean letter.
TEST_F(ChatEnvironment, KoreanPathsArriveIntact) {
  set("PAPYRN_CHAT_HISTORY_FILE", "/기관 자료/대화 기록.json");
  ChatSettings c = read();
  EXPECT_EQ(platform::path_to_utf8(c.CHAT_HISTORY_PATH), "/기관 자료/대화 기록.json");
  EXPECT_EQ(platform::path_to_utf8(c.CHAT_HISTORY_ARCHIVE_DIR.filename()), "chat_history_archive");
  // The archive directory must take its parent from the history file's path, so the Korean
  // directory name has to survive that step as well.
  EXPECT_EQ(platform::path_to_utf8(c.CHAT_HISTORY_ARCHIVE_DIR.parent_path().filename()), "기관 자료");
}

// Here the files lie directly in the given directory, without the "state" level that
// from_environment adds. The fixture is not used, so these values must not depend on chat
// variables that happen to be set.
TEST(ChatSettingsInDirectory, PathsFollowTheDirectory) {
  ChatSettings c = Settings::in_directory("/t").chat;
  EXPECT_EQ(c.CHAT_SETTINGS_PATH, "/t/chat_settings.json");
  EXPECT_EQ(c.CHAT_HISTORY_PATH, "/t/chat_history.json");
  EXPECT_EQ(c.CHAT_HISTORY_ARCHIVE_DIR, "/t/chat_history_archive");
  EXPECT_EQ(c.API_BASE_URL, default_api_base_url("openai"));
}

// Whether the port was chosen decides whether another one may be taken when
// it is busy, so a value equal to the default still counts as chosen.
TEST(PortSetting, TellsAChosenPortFromTheDefault) {
  static const struct {
    // No value means that the variable is absent, which is the one row where the port must not
    // count as chosen.
    std::optional<const char*> value;
    int port;
    bool set;
  } cases[] = {
      {std::nullopt, 8787, false},
      {"8790", 8790, true},
      {" 8787 ", 8787, true},
  };
  for (const auto& c : cases) {
    // Set up for its clean-up at the end of each round; the value itself is replaced or removed
    // just below.
    dashboard::testing::ScopedEnv port("PAPYRN_DASHBOARD_PORT", "8787");
    if (c.value) {
      set_env("PAPYRN_DASHBOARD_PORT", *c.value);
    } else {
      unset_env("PAPYRN_DASHBOARD_PORT");
    }
    Settings s = Settings::from_environment("/base");
    EXPECT_EQ(s.DASHBOARD_PORT, c.port) << c.value.value_or("(unset)");
    EXPECT_EQ(s.DASHBOARD_PORT_SET, c.set) << c.value.value_or("(unset)");
  }
  // Settings made for a directory count as having no chosen port.
  EXPECT_FALSE(Settings::in_directory("/t").DASHBOARD_PORT_SET);
}

// The deadline corrections lie beside the other annotation files unless their
// variable names a place, an empty one included.
TEST(AnnotationSettings, CardDeadlinesFileDefaultsBesideTheOthers) {
  // from_environment reads the port as well, and without the fixture a stray value could make it
  // throw.
  dashboard::testing::ScopedEnv port("PAPYRN_DASHBOARD_PORT", "8787");
  {
    dashboard::testing::ScopedEnv cleared("PAPYRN_CARD_DEADLINES_CSV", "");
    // Removing it matters: an empty value would count as a named place and give an empty path, as
    // the loop below expects, and not the default.
    unset_env("PAPYRN_CARD_DEADLINES_CSV");
    Settings s = Settings::from_environment("/base");
    EXPECT_EQ(generic(s.CARD_DEADLINES_CSV_PATH), "/base/state/card_deadlines.csv");
    // Compared with a neighbour's directory, so moving just one of the two files fails the test.
    EXPECT_EQ(s.CARD_DEADLINES_CSV_PATH.parent_path(), s.GROUP_LINKS_CSV_PATH.parent_path());
  }
  for (const char* value : {"/elsewhere/고친 기한.csv", ""}) {
    // A new guard for each round; the one from the block above has already ended, so the two do
    // not overlap.
    dashboard::testing::ScopedEnv set("PAPYRN_CARD_DEADLINES_CSV", value);
    EXPECT_EQ(generic(Settings::from_environment("/base").CARD_DEADLINES_CSV_PATH), value);
  }
  EXPECT_EQ(generic(Settings::in_directory("/t").CARD_DEADLINES_CSV_PATH), "/t/card_deadlines.csv");
}

}  // namespace
}  // namespace dashboard::common
