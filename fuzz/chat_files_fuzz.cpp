// The chat history and archive loaders on any file content and any archive
// name. Input: the first line is the stamp of the archive file's name, the
// rest is the content of both the history file and that archive file.
// load_history gives a list of objects; the listing gives well-formed entries;
// a saved history loads back equal; and the chat panel rendered from the same
// turns, with the canary put into every text, never shows the canary raw.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat/chat_state.hpp"
#include "platform/files.hpp"
#include "common/settings.hpp"
#include "fuzz_support.hpp"
#include "render/chat_panel.hpp"

namespace {

using namespace dashboard;
using common::Json;
namespace fs = std::filesystem;

constexpr std::size_t MAX_STAMP_BYTES = 120;
constexpr int MAX_CANARY_DEPTH = 64;

const common::ChatSettings& chat_settings() {
  static const common::ChatSettings chat = [] {
    common::Settings s = common::Settings::in_directory(fuzz::ScratchDir::path() / "state");
    s.chat.MAX_HISTORY_TURNS = 4;
    return s.chat;
  }();
  return chat;
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  platform::create_parent_dirs(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fuzz::fail("cannot write a scratch file");
}

// A file name's stamp: no "/" or NUL, and short enough for any file system.
std::string stamp_of(std::string_view line) {
  std::string stamp;
  for (char c : line) {
    if (c != '/' && c != '\0' && stamp.size() < MAX_STAMP_BYTES) stamp += c;
  }
  return stamp;
}

void with_canaries(Json& value, std::size_t& counter, int depth) {
  if (depth > MAX_CANARY_DEPTH) return;
  if (value.is_string()) {
    // Every third text stays as it is, so exact values such as the role
    // "user" still occur.
    std::size_t n = counter++;
    if (n % 3 == 0) return;
    std::string& s = value.get_ref<std::string&>();
    s = fuzz::with_canary(s, (n * 7) % (s.size() + 1));
  } else if (value.is_array() || value.is_object()) {
    for (Json& element : value) with_canaries(element, counter, depth + 1);
  }
}

void check_listing(const Json& listing, const std::string& archive_name) {
  fuzz::check(listing.is_array() && listing.size() <= 1, "the listing is not a list of at most the one file");
  for (const Json& entry : listing) {
    static const char* const KEYS[] = {"filename", "label", "preview", "turns", "messages"};
    fuzz::check(entry.size() == 5, "a listing entry has other keys than the five");
    std::size_t k = 0;
    for (auto it = entry.begin(); it != entry.end(); ++it, ++k) {
      fuzz::check(it.key() == KEYS[k], "listing keys out of order");
    }
    fuzz::check(entry["filename"] == common::make_valid_utf8(archive_name), "listing names another file");
    const std::string& preview = entry["preview"].get_ref<const std::string&>();
    fuzz::check(common::is_valid_utf8(preview) && common::count_code_points(preview) <= 60, "bad preview", preview);
    fuzz::check(common::is_valid_utf8(entry["label"].get_ref<const std::string&>()), "label is not UTF-8");
    fuzz::check(entry["messages"].is_array() && !entry["messages"].empty(), "listed an empty conversation");
    fuzz::check(entry["turns"] == entry["messages"].size(), "turns is not the number of entries");
    for (const Json& turn : entry["messages"]) fuzz::check(turn.is_object(), "a listed turn is not an object");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const common::ChatSettings& chat = chat_settings();
  std::string_view input = fuzz::as_text(data, size);
  std::size_t newline = input.find('\n');
  std::string stamp = stamp_of(input.substr(0, newline));
  std::string_view content = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  std::error_code ec;
  fs::remove_all(chat.CHAT_HISTORY_ARCHIVE_DIR, ec);
  std::string archive_name = "chat_history_" + stamp + ".json";
  write_bytes(chat.CHAT_HISTORY_PATH, content);
  write_bytes(chat.CHAT_HISTORY_ARCHIVE_DIR / archive_name, content);

  Json history = chat::load_history(chat);
  fuzz::check(history.is_array(), "the history is not a list");
  for (const Json& turn : history) fuzz::check(turn.is_object(), "a history turn is not an object");
  Json listing = chat::list_archived_conversations(chat);
  check_listing(listing, archive_name);
  fuzz::check(common::is_valid_utf8(common::json_text(listing, common::JsonChars::as_is)), "listing text not UTF-8");

  chat::save_history(chat, history);
  fuzz::check(chat::load_history(chat) == chat::recent_turns(chat, history), "a saved history loads back changed");

  // The panel from the same turns, with the canary in every text and in the
  // archive file's name.
  std::size_t counter = size;
  with_canaries(history, counter, 0);
  chat::save_history(chat, history);
  fs::remove_all(chat.CHAT_HISTORY_ARCHIVE_DIR, ec);
  platform::create_parent_dirs(chat.CHAT_HISTORY_ARCHIVE_DIR / "x");
  std::string marked_name = "chat_history_" + fuzz::with_canary(stamp, stamp.size() / 2) + ".json";
  platform::replace_file(chat.CHAT_HISTORY_ARCHIVE_DIR / marked_name, common::json_text_indented(history, 2), false);
  std::string panel = render::render_chat_panel(chat, "fuzz-token");
  fuzz::check(common::is_valid_utf8(panel), "the chat panel is not valid UTF-8", panel);
  fuzz::check_no_raw_canary(panel, "a stored chat text reached the panel unescaped");
  return 0;
}
