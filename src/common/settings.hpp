// Every PAPYRN_ setting, read once from the environment at start into a plain
// record that is passed by const reference to the code that needs it. A
// variable that is present replaces its default even when it is empty; only the
// numeric chat settings fall back to their defaults when they do not parse.
#pragma once

#include <filesystem>
#include <string>

namespace dashboard::common {

// The host of the hosted model provider behind the two default API base URLs.
inline constexpr const char* DEFAULT_API_HOST = "https://open.bigmodel.cn";

// The settings file below the application base directory: the variables it
// assigns count where the environment lacks them (common/env.hpp).
inline constexpr const char* SETTINGS_FILE = "config/papyrn_env.ps1";

struct ChatSettings {
  std::string CHAT_BACKEND = "cli";
  std::filesystem::path CHAT_SETTINGS_PATH;
  std::string CHAT_CLI_PROVIDER = "claude";
  std::string CHAT_CLI_EXECUTABLE = "claude";
  std::string CHAT_CLI_MODEL;
  std::string CHAT_CLI_TOOLS;
  std::string API_FORMAT = "openai";
  std::string API_KEY;  // never logged or shown
  std::string API_BASE_URL;
  std::string API_MODEL = "glm-5.3";
  double CHAT_TIMEOUT = 120.0;  // seconds
  long long CHAT_MAX_TOKENS = 4096;
  long long MAX_HISTORY_TURNS = 20;
  std::filesystem::path CHAT_HISTORY_PATH;
  std::filesystem::path CHAT_HISTORY_ARCHIVE_DIR;
};

struct Settings {
  std::filesystem::path app_base_dir;
  std::filesystem::path DASHBOARD_HTML_PATH;
  int DASHBOARD_PORT = 8787;
  // PAPYRN_DASHBOARD_PORT is present (in the environment or the settings
  // file): the port is the user's choice, and no other one is tried.
  bool DASHBOARD_PORT_SET = false;
  std::filesystem::path DB_PATH;
  std::filesystem::path FEEDBACK_CSV_PATH;
  std::filesystem::path CARD_STATUS_CSV_PATH;
  std::filesystem::path CARD_ASSIGNMENT_CSV_PATH;
  std::filesystem::path GROUP_LINKS_CSV_PATH;
  std::filesystem::path CARD_DEADLINES_CSV_PATH;
  std::filesystem::path SCHEDULE_CSV_PATH;
  ChatSettings chat;

  // Reads the environment, with `base_dir`/SETTINGS_FILE behind it; default
  // paths hang below `base_dir`. Throws std::runtime_error when
  // PAPYRN_DASHBOARD_PORT is not a decimal whole number or the settings file
  // cannot be read.
  static Settings from_environment(const std::filesystem::path& base_dir);

  // Every path below `state_dir` (the files' default names), port 8787, chat
  // defaults: the record tests start from.
  static Settings in_directory(const std::filesystem::path& state_dir);
};

// The default API base URL for an API format.
std::string default_api_base_url(const std::string& api_format);

}  // namespace dashboard::common
