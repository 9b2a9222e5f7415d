// Whether the watcher's AI analysis runs, and what the page and the console say
// of it: what runs it, or why not and how to turn it on.
#include "watcher/watcher_settings.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/env.hpp"
#include "support/scoped_env.hpp"
#include "watcher/analysis.hpp"

namespace dashboard::watcher {
namespace {

// Each row fills a fresh WatcherSettings and compares the whole message, so rewording one in the
// watcher means changing it here too.
TEST(AnalysisState, SaysWhatRunsItOrWhyNot) {
  const struct {
    const char* name;
    const char* backend;
    const char* analysis;
    const char* provider;
    // The same missing tool stands in two rows: with analysis "1" the state is on all the same,
    // with "auto" it is off and the message names the tool.
    const char* executable;
    const char* api_key;
    bool on;
    // With `on` true this names what runs the analysis; with `on` false it is the text shown
    // instead.
    std::string why;
  } cases[] = {
      {"forced on", "cli", "1", "claude", "papyrn-test-no-such-tool", "", true, "papyrn-test-no-such-tool"},
      {"switched off", "cli", "0", "claude", "claude", "", false, "PAPYRN_AI_ANALYSIS=0으로 꺼 두었습니다. 켜려면 그 설정을 지우세요."},
      {"no tool", "cli", "auto", "claude", "papyrn-test-no-such-tool", "", false,
       "AI 도구 papyrn-test-no-such-tool을(를) 찾지 못했습니다. 설치하고 로그인하거나 PAPYRN_AI_BACKEND=api로 설정하면 켜집니다."},
      {"api with a key", "api", "auto", "claude", "claude", "sk-x", true, "API openai"},
      {"api without a key", "api", "auto", "claude", "claude", "", false,
       "PAPYRN_AI_BACKEND=api인데 PAPYRN_API_KEY가 없습니다. API 키를 설정하면 켜집니다."},
      {"agy even forced on", "cli", "1", "antigravity", "agy", "", false, ANTIGRAVITY_ANALYSIS_OFF},
  };
  for (const auto& c : cases) {
    WatcherSettings s;
    s.ai_backend = c.backend;
    s.ai_analysis = c.analysis;
    s.ai.CHAT_CLI_PROVIDER = c.provider;
    s.ai.CHAT_CLI_EXECUTABLE = c.executable;
    s.ai.API_KEY = c.api_key;
    // Fixed for all rows; the row with backend "api" and key "sk-x" expects it back in "API
    // openai".
    s.ai.API_FORMAT = "openai";
    AnalysisState state = analysis_state(s);
    EXPECT_EQ(state.on, c.on) << c.name;
    EXPECT_EQ(state.why, c.why) << c.name;
    // The plain yes or no must agree with the state's `on` for the same settings.
    EXPECT_EQ(analysis_enabled(s), c.on) << c.name;
  }
}

TEST(WatcherSettings, NotifyIsOnUnlessSetToZeroAndRefusesOtherValues) {
  const struct {
    // No value means the variable is unset; " 0 " shows that spaces around a value are ignored.
    std::optional<std::string> value;
    std::optional<bool> notify;  // nothing: the start is refused
  } cases[] = {
      {std::nullopt, true}, {"1", true}, {"0", false}, {" 0 ", false}, {"yes", std::nullopt},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so it still holds during the checks below and is gone before
    // the next row.
    std::optional<testing::ScopedEnv> set;
    if (c.value) set.emplace("PAPYRN_NOTIFY", *c.value);
    else testing::unset_env("PAPYRN_NOTIFY");
    // Labels the failure messages only.
    std::string shown = c.value.value_or("(unset)");
    if (c.notify) {
      EXPECT_EQ(watcher_settings_from_environment(common::Settings{}).notify, *c.notify) << shown;
    } else {
      try {
        watcher_settings_from_environment(common::Settings{});
        // Reached only if nothing was thrown; it records the failure and lets the remaining rows
        // run.
        ADD_FAILURE() << shown << " was taken";
      } catch (const std::runtime_error& e) {
        // The refusal has to name the variable, so that the user knows which setting to correct.
        EXPECT_NE(std::string(e.what()).find("PAPYRN_NOTIFY"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace dashboard::watcher
