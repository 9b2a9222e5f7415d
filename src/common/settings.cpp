// Settings from the environment. Paths are taken verbatim; a relative path is
// relative to the working directory. Text chat settings are trimmed, and some
// lower-cased, as each field's reading says.
#include "common/settings.hpp"

#include <stdexcept>

#include "common/env.hpp"
#include "common/utf8.hpp"
#include "platform/paths.hpp"

namespace dashboard::common {
namespace {

namespace fs = std::filesystem;

// The value is not trimmed, so blanks at its ends stay part of the path. A relative value is
// stored as given, while the fallbacks passed in hang below the base directory.
fs::path path_setting(const char* name, const fs::path& fallback) {
  auto v = env_value(name);
  return v ? platform::path_from_utf8(*v) : fallback;
}

// Only a value from the environment is trimmed; one made of blanks alone becomes an empty string,
// not the fallback.
std::string text_setting(const char* name, const std::string& fallback) {
  auto v = env_value(name);
  return v ? trim(*v) : fallback;
}

// Lower-casing lets the exact comparisons in default_executable and default_api_base_url match
// however the user typed the name: " Codex " becomes "codex".
std::string lower_setting(const char* name, const std::string& fallback) {
  auto v = env_value(name);
  return v ? to_lower(trim(*v)) : fallback;
}

// Expects a lower-cased name; an unknown or empty provider ends up with "claude".
std::string default_executable(const std::string& provider) {
  if (provider == "codex") return "codex";
  if (provider == "antigravity") return "agy";
  return "claude";
}

// The order of reads matters: the provider must be known before its executable is chosen, and the
// API format before the default base URL.
ChatSettings chat_from_environment(const fs::path& state) {
  ChatSettings c;
  c.CHAT_BACKEND = lower_setting("PAPYRN_CHAT_BACKEND", "cli");
  c.CHAT_SETTINGS_PATH = path_setting("PAPYRN_CHAT_SETTINGS_FILE", state / "chat_settings.json");
  // Kept in a local because it serves twice: as the default chat provider, and below to decide
  // whether PAPYRN_AI_EXECUTABLE fits the chat.
  std::string summary_provider = lower_setting("PAPYRN_AI_PROVIDER", "claude");
  c.CHAT_CLI_PROVIDER = lower_setting("PAPYRN_CHAT_CLI_PROVIDER", summary_provider);
  // The chat's own variable wins whenever it is present. PAPYRN_AI_EXECUTABLE is borrowed only
  // when both providers agree: with PAPYRN_AI_PROVIDER=codex and PAPYRN_CHAT_CLI_PROVIDER=claude
  // it is passed over, and the executable becomes "claude" rather than a path meant for codex.
  if (auto exe = env_value("PAPYRN_CHAT_CLI_EXECUTABLE")) {
    c.CHAT_CLI_EXECUTABLE = trim(*exe);
  } else if (auto ai_exe = env_value("PAPYRN_AI_EXECUTABLE");
             ai_exe && !ai_exe->empty() && c.CHAT_CLI_PROVIDER == summary_provider) {
    c.CHAT_CLI_EXECUTABLE = trim(*ai_exe);
  } else {
    c.CHAT_CLI_EXECUTABLE = default_executable(c.CHAT_CLI_PROVIDER);
  }
  c.CHAT_CLI_MODEL = text_setting("PAPYRN_CHAT_CLI_MODEL", "");
  c.CHAT_CLI_TOOLS = text_setting("PAPYRN_CHAT_CLI_TOOLS", "");
  c.API_FORMAT = lower_setting("PAPYRN_API_FORMAT", "openai");
  c.API_KEY = text_setting("PAPYRN_API_KEY", "");
  c.API_BASE_URL = text_setting("PAPYRN_API_BASE_URL", default_api_base_url(c.API_FORMAT));
  c.API_MODEL = text_setting("PAPYRN_API_MODEL", "glm-5.3");
  // Each default appears twice here: as text for an absent variable, and in value_or for one that
  // does not parse, so "abc" also gives 120. Change both together.
  c.CHAT_TIMEOUT = parse_decimal_number(env_or("PAPYRN_CHAT_TIMEOUT", "120")).value_or(120.0);
  c.CHAT_MAX_TOKENS = parse_decimal_int(env_or("PAPYRN_CHAT_MAX_TOKENS", "4096")).value_or(4096);
  c.MAX_HISTORY_TURNS = parse_decimal_int(env_or("PAPYRN_CHAT_MAX_HISTORY_TURNS", "20")).value_or(20);
  c.CHAT_HISTORY_PATH = path_setting("PAPYRN_CHAT_HISTORY_FILE", state / "chat_history.json");
  // Follows the history file, not `state`: a history at /data/h.json puts the archive in
  // /data/chat_history_archive.
  c.CHAT_HISTORY_ARCHIVE_DIR = c.CHAT_HISTORY_PATH.parent_path() / "chat_history_archive";
  return c;
}

// Stricter than the numeric chat settings: a present value that is empty, malformed or out of
// range throws instead of falling back. " +8080 " gives 8080, 0 is accepted, 65536 throws.
int port_setting() {
  auto v = env_value("PAPYRN_DASHBOARD_PORT");
  if (!v) return 8787;
  auto port = parse_decimal_int(*v);
  if (!port || *port < 0 || *port > 65535) {
    throw std::runtime_error("PAPYRN_DASHBOARD_PORT is not a port number: " + *v);
  }
  return static_cast<int>(*port);
}

}  // namespace

// Any format other than "anthropic" gets the chat completions URL.
std::string default_api_base_url(const std::string& api_format) {
  if (api_format == "anthropic") return std::string(DEFAULT_API_HOST) + "/api/anthropic";
  return std::string(DEFAULT_API_HOST) + "/api/paas/v4/chat/completions";
}

Settings Settings::from_environment(const fs::path& base_dir) {
  // Must come before every read below, since the variables this file assigns stand in for those
  // the environment lacks.
  load_settings_file(base_dir / SETTINGS_FILE);
  Settings s;
  fs::path state = base_dir / "state";
  s.app_base_dir = base_dir;
  s.DASHBOARD_HTML_PATH = path_setting("PAPYRN_DASHBOARD_HTML", base_dir / "dashboard.html");
  s.DASHBOARD_PORT = port_setting();
  // Tells an explicit 8787 from the default one, which the number alone cannot.
  s.DASHBOARD_PORT_SET = env_value("PAPYRN_DASHBOARD_PORT").has_value();
  s.DB_PATH = path_setting("PAPYRN_DASHBOARD_DB", state / "dashboard.db");
  s.FEEDBACK_CSV_PATH = path_setting("PAPYRN_FEEDBACK_CSV", state / "feedback.csv");
  s.CARD_STATUS_CSV_PATH = path_setting("PAPYRN_CARD_STATUS_CSV", state / "card_status.csv");
  s.CARD_ASSIGNMENT_CSV_PATH = path_setting("PAPYRN_CARD_ASSIGNMENT_CSV", state / "card_assignment.csv");
  s.GROUP_LINKS_CSV_PATH = path_setting("PAPYRN_GROUP_LINKS_CSV", state / "group_links.csv");
  s.CARD_DEADLINES_CSV_PATH = path_setting("PAPYRN_CARD_DEADLINES_CSV", state / "card_deadlines.csv");
  s.SCHEDULE_CSV_PATH = path_setting("PAPYRN_SCHEDULE_CSV", state / "schedule.csv");
  s.chat = chat_from_environment(state);
  return s;
}

// Reads neither the environment nor the settings file, and adds no "state" level: the files lie
// directly in `state_dir`.
Settings Settings::in_directory(const fs::path& state_dir) {
  Settings s;
  s.app_base_dir = state_dir;
  s.DASHBOARD_HTML_PATH = state_dir / "dashboard.html";
  s.DB_PATH = state_dir / "dashboard.db";
  s.FEEDBACK_CSV_PATH = state_dir / "feedback.csv";
  s.CARD_STATUS_CSV_PATH = state_dir / "card_status.csv";
  s.CARD_ASSIGNMENT_CSV_PATH = state_dir / "card_assignment.csv";
  s.GROUP_LINKS_CSV_PATH = state_dir / "group_links.csv";
  s.CARD_DEADLINES_CSV_PATH = state_dir / "card_deadlines.csv";
  s.SCHEDULE_CSV_PATH = state_dir / "schedule.csv";
  s.chat.CHAT_SETTINGS_PATH = state_dir / "chat_settings.json";
  // ChatSettings gives this field no initial value; "openai" matches the initial API_FORMAT, so
  // the two must change together.
  s.chat.API_BASE_URL = default_api_base_url("openai");
  s.chat.CHAT_HISTORY_PATH = state_dir / "chat_history.json";
  s.chat.CHAT_HISTORY_ARCHIVE_DIR = state_dir / "chat_history_archive";
  return s;
}

}  // namespace dashboard::common
