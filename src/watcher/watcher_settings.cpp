// The watcher's settings from the environment, with the rule of every other
// setting: a variable that is present counts even when empty.
#include "watcher/watcher_settings.hpp"

#include <stdexcept>

#include "common/env.hpp"
#include "common/utf8.hpp"
#include "platform/find_program.hpp"
#include "platform/paths.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> split_dirs(const std::string& value) {
  std::vector<fs::path> dirs;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(platform::PATH_LIST_SEPARATOR, start);
    if (end == std::string::npos) end = value.size();
    std::string part = common::trim(value.substr(start, end - start));
    if (!part.empty()) dirs.push_back(platform::path_from_utf8(part));
    start = end + 1;
  }
  return dirs;
}

std::string provider_command(const std::string& provider) {
  if (provider == "codex") return "codex";
  if (provider == "antigravity") return "agy";
  return "claude";
}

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
  std::error_code ec;
  if (fs::is_regular_file(platform::path_from_utf8(command), ec)) return command;
  auto words = common::split_on_space(command);
  return words.empty() ? std::string() : words.front();
}

}  // namespace

WatcherSettings watcher_settings_from_environment(const common::Settings& dashboard) {
  WatcherSettings s;
  s.dashboard = dashboard;
  s.state_dir = dashboard.DB_PATH.parent_path();
  if (s.state_dir.empty()) s.state_dir = ".";
  auto dirs = common::env_value("PAPYRN_WATCH_DIR");
  s.watch_dirs = dirs ? split_dirs(*dirs) : std::vector<fs::path>{dashboard.app_base_dir / "inbox"};
  if (s.watch_dirs.empty()) throw std::runtime_error("PAPYRN_WATCH_DIR에 지켜볼 폴더가 없습니다");
  s.ai_backend = choice("PAPYRN_AI_BACKEND", "cli", {"cli", "api"});
  s.ai_analysis = choice("PAPYRN_AI_ANALYSIS", "auto", {"auto", "1", "0"});
  s.ai = dashboard.chat;
  s.ai.CHAT_CLI_PROVIDER = common::to_lower(common::trim(common::env_or("PAPYRN_AI_PROVIDER", "claude")));
  auto exe = common::env_value("PAPYRN_AI_EXECUTABLE");
  s.ai.CHAT_CLI_EXECUTABLE = exe && !common::trim(*exe).empty() ? common::trim(*exe)
                                                               : provider_command(s.ai.CHAT_CLI_PROVIDER);
  // Reading a document needs no tools, and must not run commands unasked.
  s.ai.CHAT_CLI_TOOLS.clear();
  return s;
}

bool puts_document_on_command_line(const WatcherSettings& settings) {
  return settings.ai_backend == "cli" && settings.ai.CHAT_CLI_PROVIDER == "antigravity";
}

bool analysis_enabled(const WatcherSettings& settings) {
  if (puts_document_on_command_line(settings)) return false;
  if (settings.ai_analysis == "1") return true;
  if (settings.ai_analysis == "0") return false;
  if (settings.ai_backend == "api") return !settings.ai.API_KEY.empty();
  return platform::find_program(program_of(settings.ai.CHAT_CLI_EXECUTABLE)).has_value();
}

}  // namespace dashboard::watcher
