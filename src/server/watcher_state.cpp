// The watcher's state file in our JSON form, and the test of whether the watcher
// that wrote it still runs. Times are compared as local wall-clock seconds,
// as they are written, so no time zone arithmetic can move them apart.
#include "server/watcher_state.hpp"

#include <cstdint>
#include <ctime>
#include <limits>

#include "common/clock.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace dashboard::server {
namespace {

using common::Json;

constexpr const char* STATE_FILE_NAME = "papyrn-watcher.json";

// A state file is a few hundred bytes, a few kilobytes with many folders; more
// is not one the watcher wrote.
constexpr std::size_t MAX_STATE_FILE_BYTES = 1 << 20;

// started_at is written after the process started, cut to the second; its
// start time as the system reports it may be up to this much later.
constexpr long long START_TIME_SLACK_SECONDS = 2;

long long civil_seconds(int year, int month, int day, int hour, int minute, int second) {
  return common::days_from_civil(common::Date{year, month, day}) * 86400 + hour * 3600LL + minute * 60LL + second;
}

long long local_civil_seconds(std::time_t t) {
  std::tm tm = platform::local_calendar_time(t);
  return civil_seconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// YYYY-MM-DDTHH:MM:SS as local civil seconds; nothing for any other text.
std::optional<long long> parse_local_time(const std::string& text) {
  static constexpr char SHAPE[] = "0000-00-00T00:00:00";
  if (text.size() != sizeof SHAPE - 1) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (SHAPE[i] == '0' ? !digit : text[i] != SHAPE[i]) return std::nullopt;
  }
  auto number = [&text](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!common::is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return civil_seconds(year, month, day, hour, minute, second);
}

void take_text(const Json& object, const char* key, std::string& into) {
  auto it = object.find(key);
  if (it != object.end() && it->is_string()) into = it->get<std::string>();
}

void take_flag(const Json& object, const char* key, bool& into) {
  auto it = object.find(key);
  if (it != object.end() && it->is_boolean()) into = it->get<bool>();
}

void take_integer(const Json& object, const char* key, long long& into) {
  auto it = object.find(key);
  if (it == object.end()) return;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) into = static_cast<long long>(value);
  } else if (it->is_number_integer()) {
    into = it->get<long long>();
  }
}

WatcherState state_from(const Json& object) {
  WatcherState state;
  take_integer(object, "pid", state.pid);
  take_text(object, "started_at", state.started_at);
  take_text(object, "heartbeat", state.heartbeat);
  if (auto it = object.find("folders"); it != object.end() && it->is_array()) {
    for (const Json& folder : *it) {
      if (folder.is_string()) state.folders.push_back(folder.get<std::string>());
    }
  }
  take_text(object, "mode", state.mode);
  take_flag(object, "downloads_default", state.downloads_default);
  take_flag(object, "ai_on", state.ai_on);
  take_text(object, "ai_why", state.ai_why);
  take_integer(object, "waiting_new", state.waiting_new);
  take_integer(object, "waiting_backlog", state.waiting_backlog);
  take_text(object, "analysing", state.analysing);
  take_text(object, "last_arrival", state.last_arrival);
  return state;
}

// What the page shows of the state, in the order both the file and the poll's
// reply carry it.
void put_shown(Json& object, const WatcherState& state) {
  Json folders = Json::array();
  for (const std::string& folder : state.folders) folders.push_back(folder);
  object["folders"] = std::move(folders);
  object["mode"] = state.mode;
  object["downloads_default"] = state.downloads_default;
  object["ai_on"] = state.ai_on;
  object["ai_why"] = state.ai_why;
  object["waiting_new"] = state.waiting_new;
  object["waiting_backlog"] = state.waiting_backlog;
  object["analysing"] = state.analysing;
  object["last_arrival"] = state.last_arrival;
}

}  // namespace

std::filesystem::path watcher_state_path(const common::Settings& settings) {
  return settings.DB_PATH.parent_path() / STATE_FILE_NAME;
}

void write_watcher_state(const std::filesystem::path& path, const WatcherState& state) {
  Json file = Json::object();
  file["pid"] = state.pid;
  file["started_at"] = state.started_at;
  file["heartbeat"] = state.heartbeat;
  put_shown(file, state);
  platform::create_parent_dirs(path);
  // Rewritten every few seconds: a file lost to a power cut is only a
  // heartbeat that is missing until the next one.
  platform::replace_file(path, common::json_text(file, common::JsonChars::as_is) + "\n", false);
}

std::optional<WatcherState> read_watcher_state(const std::filesystem::path& path) noexcept {
  try {
    std::optional<std::string> text = platform::read_file(path, MAX_STATE_FILE_BYTES + 1);
    if (!text || text->size() > MAX_STATE_FILE_BYTES) return std::nullopt;
    std::optional<Json> value = common::parse_json(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return state_from(*value);
  } catch (...) {
    // A directory in its place, a file that cannot be opened, no memory left:
    // all the same to the page, which then shows no watcher.
    return std::nullopt;
  }
}

bool watcher_running(const WatcherState& state, std::chrono::system_clock::time_point now) {
  const std::optional<long long> heartbeat = parse_local_time(state.heartbeat);
  const std::optional<long long> started_at = parse_local_time(state.started_at);
  if (!heartbeat || !started_at) return false;
  const long long age = local_civil_seconds(std::chrono::system_clock::to_time_t(now)) - *heartbeat;
  if (age > HEARTBEAT_LIMIT.count() || age < -HEARTBEAT_LIMIT.count()) return false;
  const std::optional<std::chrono::system_clock::time_point> start = platform::process_start_time(state.pid);
  if (!start) return false;
  // A process whose start cannot be read counts as started before anything.
  if (*start == std::chrono::system_clock::time_point::min()) return true;
  return local_civil_seconds(std::chrono::system_clock::to_time_t(*start)) <= *started_at + START_TIME_SLACK_SECONDS;
}

Json watcher_state_json(const WatcherState& state, std::chrono::system_clock::time_point now) {
  Json json = Json::object();
  json["running"] = watcher_running(state, now);
  put_shown(json, state);
  return json;
}

}  // namespace dashboard::server
