// The archive of earlier conversations: one file per conversation, named by
// the local time of archiving, never changed once written. The running
// conversation is emptied only after its archive copy is on disk.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "chat/chat_state.hpp"
#include "chat/turn_file.hpp"
#include "common/clock.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "common/utf8.hpp"

namespace dashboard::chat {
namespace {

namespace fs = std::filesystem;

// Prefix and suffix serve both to build new names and to recognize old ones, so changing either
// hides the archives already on disk from the list.
constexpr std::string_view ARCHIVE_PREFIX = "chat_history_";
constexpr std::string_view ARCHIVE_SUFFIX = ".json";
constexpr std::size_t PREVIEW_CHARS = 60;

// A name that passes is long enough for list_archived_conversations to strip both ends.
// "chat_history_.json" passes too, with an empty stamp.
bool is_archive_name(std::string_view name) {
  return name.size() >= ARCHIVE_PREFIX.size() + ARCHIVE_SUFFIX.size() && name.starts_with(ARCHIVE_PREFIX) &&
         name.ends_with(ARCHIVE_SUFFIX);
}

// The first free name for `stamp`: the plain one, then "_2", "_3" and upward.
fs::path free_archive_path(const fs::path& dir, const std::string& stamp) {
  std::string base = std::string(ARCHIVE_PREFIX) + stamp;
  fs::path candidate = dir / (base + std::string(ARCHIVE_SUFFIX));
  // Looking for a free name and writing the file are two steps; start_new_conversation holds the
  // history lock across both, so two archivings in the same second get different names.
  for (int n = 2; fs::exists(candidate); ++n) {
    candidate = dir / (base + "_" + std::to_string(n) + std::string(ARCHIVE_SUFFIX));
  }
  return candidate;
}

// Expects digits only; archive_label checks that first and passes at most four, so the value
// cannot overflow.
int digits_value(std::string_view text) {
  int v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// "YYYY-mm-dd HH:MM" when the stamp starts with a valid YYYYmmdd_HHMMSS,
// otherwise the stamp unchanged.
std::string archive_label(std::string_view stamp) {
  auto is_digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The length test comes first because the tests after it index up to position 14. Text beyond
  // the 15th character is ignored: "20240305_140709_2" gives "2024-03-05 14:07".
  if (stamp.size() < 15 || !is_digits(stamp.substr(0, 8)) || stamp[8] != '_' || !is_digits(stamp.substr(9, 6))) {
    return std::string(stamp);
  }
  int year = digits_value(stamp.substr(0, 4));
  int month = digits_value(stamp.substr(4, 2));
  int day = digits_value(stamp.substr(6, 2));
  int hour = digits_value(stamp.substr(9, 2));
  int minute = digits_value(stamp.substr(11, 2));
  int second = digits_value(stamp.substr(13, 2));
  // Digits alone are not enough: "20240230_101500" names no real day and is shown as it stands.
  if (year < 1 || !common::is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return std::string(stamp);
  }
  std::string label;
  label.append(stamp.substr(0, 4)).append("-").append(stamp.substr(4, 2)).append("-").append(stamp.substr(6, 2));
  label.append(" ").append(stamp.substr(9, 2)).append(":").append(stamp.substr(11, 2));
  return label;
}

// Gives an empty text when no turn has the role "user".
std::string first_user_preview(const Json& turns) {
  for (const Json& turn : turns) {
    if (common::json_as_text(turn, "role") == "user") {
      return common::take_code_points(common::json_as_text(turn, "content"), PREVIEW_CHARS);
    }
  }
  return {};
}

std::vector<std::string> archive_names_newest_first(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms do not throw on a directory error: a directory that does not exist yet
  // gives an empty list, and an error midway keeps the names found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = platform::path_to_utf8(it->path().filename());
    if (is_archive_name(name)) names.push_back(std::move(name));
  }
  // The stamp has a fixed width from year down to second, so descending text order is newest
  // first. Since "_" sorts after ".", a "_2" name also comes before the plain one of the same
  // second.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

}  // namespace

bool start_new_conversation(const common::ChatSettings& chat) {
  try {
    // Held until the try block ends, so a turn saved under this lock cannot fall between the load
    // and the emptying and be lost.
    auto lock = history_lock(chat);
    Json history = load_history(chat);
    // An empty conversation leaves no archive file, but the history file is still written below.
    if (!history.empty()) {
      fs::create_directories(chat.CHAT_HISTORY_ARCHIVE_DIR);
      fs::path archive = free_archive_path(chat.CHAT_HISTORY_ARCHIVE_DIR, common::local_time_text("%Y%m%d_%H%M%S"));
      platform::replace_file(archive, detail::turn_list_text(history));
    }
    platform::create_parent_dirs(chat.CHAT_HISTORY_PATH);
    platform::replace_file(chat.CHAT_HISTORY_PATH, detail::turn_list_text(Json::array()));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

Json list_archived_conversations(const common::ChatSettings& chat) {
  Json out = Json::array();
  for (const std::string& name : archive_names_newest_first(chat.CHAT_HISTORY_ARCHIVE_DIR)) {
    // Opened by the name as read from the directory; the repaired text below might not match a
    // file.
    std::optional<Json> turns = detail::read_turn_list(chat.CHAT_HISTORY_ARCHIVE_DIR / platform::path_from_utf8(name));
    if (!turns || turns->empty()) continue;
    // A file name is not necessarily UTF-8; what goes to the page must be.
    std::string shown = common::make_valid_utf8(name);
    // A view into `shown`, which must therefore stay unchanged until the label is built.
    std::string_view stamp = shown;
    stamp.remove_prefix(ARCHIVE_PREFIX.size());
    stamp.remove_suffix(ARCHIVE_SUFFIX.size());
    Json entry = Json::object();
    entry["filename"] = shown;
    entry["label"] = archive_label(stamp);
    entry["preview"] = first_user_preview(*turns);
    // Counted before the next statement moves the turns away.
    entry["turns"] = turns->size();
    entry["messages"] = std::move(*turns);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace dashboard::chat
