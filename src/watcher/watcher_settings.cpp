// The watcher's settings from the environment, with the rule of every other
// setting: a variable that is present counts even when empty.
#include "watcher/watcher_settings.hpp"

#include <stdexcept>

#include "common/env.hpp"
#include "common/utf8.hpp"
#include "platform/find_program.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/user_folders.hpp"
#include "watcher/analysis.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;

// Cuts the list at each separator, trims the parts and drops blank ones, so with ";" as separator
// "a; ;b" gives a and b. A blank value gives an empty list, which the caller turns into an error.
std::vector<fs::path> split_dirs(const std::string& value) {
  std::vector<fs::path> dirs;
  std::size_t start = 0;
  // The <= lets the text after a trailing separator be looked at as one last, empty part. The loop
  // still ends, because the last part sets start to size + 1.
  while (start <= value.size()) {
    std::size_t end = value.find(platform::PATH_LIST_SEPARATOR, start);
    if (end == std::string::npos) end = value.size();
    std::string part = common::trim(value.substr(start, end - start));
    if (!part.empty()) dirs.push_back(platform::path_from_utf8(part));
    start = end + 1;
  }
  return dirs;
}

// Any provider name other than the two tested here gets claude; the name is not checked against a
// list.
std::string provider_command(const std::string& provider) {
  if (provider == "codex") return "codex";
  if (provider == "antigravity") return "agy";
  return "claude";
}

// Only an absent variable gives the fallback. A present one is trimmed and lowercased before the
// comparison, so " API " matches "api", the entries of `allowed` must be lowercase, and an empty
// value throws unless "" is listed.
std::string choice(const char* name, const std::string& fallback, std::initializer_list<const char*> allowed) {
  auto value = common::env_value(name);
  if (!value) return fallback;
  std::string v = common::to_lower(common::trim(*value));
  for (const char* a : allowed) {
    if (v == a) return v;
  }
  throw std::runtime_error(std::string(name) + " 값을 알 수 없습니다: " + *value);
}

// The program a configured command starts: the whole text when it names a
// file, else its first word ("npx claude" runs npx).
std::string program_of(const std::string& command) {
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(platform::path_from_utf8(command), ec)) return command;
  auto words = common::split_on_space(command);
  return words.empty() ? std::string() : words.front();
}

}  // namespace

std::string_view run_mode_name(RunMode mode) {
  switch (mode) {
    case RunMode::background: return "background";
    case RunMode::child: return "child";
    case RunMode::console: break;
  }
  return "console";
}

// A bare file name such as "papers.db" has an empty parent path, which becomes "." so that callers
// get a usable directory.
fs::path watcher_state_dir(const common::Settings& dashboard) {
  fs::path dir = dashboard.DB_PATH.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// Follows the same parent-path rule as watcher_state_dir, but reads the variable directly. Here an
// empty variable counts as absent and leads to the default directory.
fs::path watcher_state_dir_without_settings() {
  if (auto db = common::env_value("PAPYRN_DASHBOARD_DB"); db && !db->empty()) {
    fs::path dir = platform::path_from_utf8(*db).parent_path();
    return dir.empty() ? fs::path(".") : dir;
  }
  return platform::app_base_dir() / "state";
}

WatcherSettings watcher_settings_from_environment(const common::Settings& dashboard) {
  WatcherSettings s;
  s.dashboard = dashboard;
  s.state_dir = watcher_state_dir(dashboard);
  // A variable that is present but blank does not bring back the downloads folder: it leaves the
  // list empty and ends in the exception below.
  if (auto dirs = common::env_value("PAPYRN_WATCH_DIR")) {
    s.watch_dirs = split_dirs(*dirs);
  } else {
    s.watch_dirs = {platform::downloads_folder()};
    s.downloads_default = true;
  }
  if (s.watch_dirs.empty()) throw std::runtime_error("PAPYRN_WATCH_DIR에 지켜볼 폴더가 없습니다");
  s.ai_backend = choice("PAPYRN_AI_BACKEND", "cli", {"cli", "api"});
  s.ai_analysis = choice("PAPYRN_AI_ANALYSIS", "auto", {"auto", "1", "0"});
  s.notify = choice("PAPYRN_NOTIFY", "1", {"1", "0"}) == "1";
  s.ai = dashboard.chat;
  s.ai.CHAT_CLI_PROVIDER = common::to_lower(common::trim(common::env_or("PAPYRN_AI_PROVIDER", "claude")));
  // A blank executable counts as unset. The provider must already be stored, since the default
  // command is derived from it.
  auto exe = common::env_value("PAPYRN_AI_EXECUTABLE");
  s.ai.CHAT_CLI_EXECUTABLE = exe && !common::trim(*exe).empty() ? common::trim(*exe)
                                                               : provider_command(s.ai.CHAT_CLI_PROVIDER);
  // Reading a document needs no tools, and must not run commands unasked.
  s.ai.CHAT_CLI_TOOLS.clear();
  return s;
}

// The exact comparison relies on the provider having been trimmed and lowercased when the settings
// were read. With the api backend the provider plays no part.
bool puts_document_on_command_line(const WatcherSettings& settings) {
  return settings.ai_backend == "cli" && settings.ai.CHAT_CLI_PROVIDER == "antigravity";
}

bool analysis_enabled(const WatcherSettings& settings) { return analysis_state(settings).on; }

AnalysisState analysis_state(const WatcherSettings& settings) {
  const bool api = settings.ai_backend == "api";
  const std::string runs = api ? "API " + settings.ai.API_FORMAT : settings.ai.CHAT_CLI_EXECUTABLE;
  // Tested before the on/off setting, so PAPYRN_AI_ANALYSIS=1 cannot turn analysis on for this
  // combination.
  if (puts_document_on_command_line(settings)) {
    return {false, ANTIGRAVITY_ANALYSIS_OFF};
  }
  // An explicit 1 skips the key and program checks below; only auto depends on them.
  if (settings.ai_analysis == "1") return {true, runs};
  if (settings.ai_analysis == "0") return {false, "PAPYRN_AI_ANALYSIS=0으로 꺼 두었습니다. 켜려면 그 설정을 지우세요."};
  if (api) {
    if (!settings.ai.API_KEY.empty()) return {true, runs};
    return {false, "PAPYRN_AI_BACKEND=api인데 PAPYRN_API_KEY가 없습니다. API 키를 설정하면 켜집니다."};
  }
  // Only the program is looked up, while `runs` keeps the whole command: "npx claude" searches for
  // npx but reports "npx claude".
  const std::string program = program_of(settings.ai.CHAT_CLI_EXECUTABLE);
  if (platform::find_program(program)) return {true, runs};
  return {false, "AI 도구 " + program + "을(를) 찾지 못했습니다. 설치하고 로그인하거나 PAPYRN_AI_BACKEND=api로 "
                 "설정하면 켜집니다."};
}

}  // namespace dashboard::watcher
