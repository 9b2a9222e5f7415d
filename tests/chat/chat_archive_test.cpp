// New conversations and the archive: the file names with their "_2", "_3"
// suffixes, the bytes of an archive copy, the history never emptied without
// it, and the listing with labels, previews and every skipped file shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chat/chat_state.hpp"
#include "common/clock.hpp"
#include "common/regex.hpp"
#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// These tests put a history file or archive files into a temporary directory, call
// start_new_conversation or list_archived_conversations, and compare the files and the listing
// that result. Starting a conversation first copies a history that has turns into the archive
// under a name with the current time, then resets the history to "[]"; if the copy fails, the
// reset must not happen. The listing reads the archive back, newest name first, and builds label,
// preview and turn count from the name and the stored turns.
Json turn(const std::string& role, const std::string& content) { return Json{{"role", role}, {"content", content}}; }

// A missing directory counts as empty, because directory_iterator would throw on it. The names are
// sorted since the iterator promises no order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(platform::path_to_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own temporary directory. dir has to stay declared before chat: members are
// initialised in the order of declaration, and the constructor builds chat from a path inside dir.
class ChatArchive : public ::testing::Test {
 protected:
  ChatArchive() : chat(common::Settings::in_directory(dir / "state").chat) {}
  // Writes the bytes as given, bypassing save_history, so that a test can plant damaged files and
  // names of its choice. No test creates the archive directory first; write_text has to.
  void archive_file(const std::string& name, const std::string& bytes) {
    write_text(chat.CHAT_HISTORY_ARCHIVE_DIR / name, bytes);
  }
  TempDir dir;
  common::ChatSettings chat;
};

TEST_F(ChatArchive, EmptyOrMissingHistoryIsNotArchived) {
  EXPECT_TRUE(start_new_conversation(chat));
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), "[]");
  // The first call found no file, this one finds the "[]" that call left. Both succeed, and
  // neither makes an archive file.
  EXPECT_TRUE(start_new_conversation(chat));
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), "[]");
  EXPECT_TRUE(names_in(chat.CHAT_HISTORY_ARCHIVE_DIR).empty());
}

TEST_F(ChatArchive, ArchiveCopyHasTheHistoryBytesAndAStampedName) {
  save_history(chat, Json::array({turn("user", "질문"), turn("assistant", "답")}));
  // Read before the call, which overwrites this file.
  std::string saved = read_text(chat.CHAT_HISTORY_PATH);
  ASSERT_TRUE(start_new_conversation(chat));
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), "[]");
  std::vector<std::string> names = names_in(chat.CHAT_HISTORY_ARCHIVE_DIR);
  ASSERT_EQ(names.size(), 1u);
  // full_match covers the whole name, so a copy that took a "_2" suffix with no name in its way
  // would not pass.
  static const common::Regex stamped("chat_history_\\d{8}_\\d{6}\\.json");
  EXPECT_TRUE(stamped.full_match(names[0])) << names[0];
  // The bytes are compared, not the parsed turns, so the line ends and indentation of the history
  // file have to survive as well.
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_ARCHIVE_DIR / names[0]), saved);
}

TEST_F(ChatArchive, WholeStoredListIsArchivedUntrimmed) {
  Json history = Json::array();
  for (int i = 0; i < 50; ++i) history.push_back(turn(i % 2 ? "assistant" : "user", std::to_string(i)));
  // Written directly because save_history would trim the 50 turns before they could be archived.
  write_text(chat.CHAT_HISTORY_PATH, common::json_text(history));
  ASSERT_TRUE(start_new_conversation(chat));
  Json listed = list_archived_conversations(chat);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["turns"], 50);
  EXPECT_EQ(listed[0]["messages"], history);
}

TEST_F(ChatArchive, TakenNamesGetTheNextFreeSuffix) {
  // Retried when the clock turns to the next second in the middle.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Clears what an earlier attempt left, or the listing below would hold more than three files.
    fs::remove_all(chat.CHAT_HISTORY_ARCHIVE_DIR);
    // start_new_conversation reads the clock itself. The two planted files are in its way only if
    // it runs within this same second.
    std::string stamp = common::local_time_text("%Y%m%d_%H%M%S");
    std::string base = "chat_history_" + stamp;
    archive_file(base + ".json", "[{\"role\": \"user\", \"content\": \"first\"}]");
    archive_file(base + "_2.json", "[{\"role\": \"user\", \"content\": \"second\"}]");
    save_history(chat, Json::array({turn("user", "third")}));
    ASSERT_TRUE(start_new_conversation(chat));
    // An unchanged stamp after the call proves the copy was named within that second. This has to
    // come before the checks, which would otherwise fail on a copy with a newer stamp and no
    // suffix.
    if (common::local_time_text("%Y%m%d_%H%M%S") != stamp) continue;
    EXPECT_EQ(read_text(chat.CHAT_HISTORY_ARCHIVE_DIR / (base + ".json")),
              "[{\"role\": \"user\", \"content\": \"first\"}]");
    EXPECT_EQ(read_text(chat.CHAT_HISTORY_ARCHIVE_DIR / (base + "_2.json")),
              "[{\"role\": \"user\", \"content\": \"second\"}]");
    Json listed = list_archived_conversations(chat);
    ASSERT_EQ(listed.size(), 3u);
    // The names run in descending order. "_" sorts after ".", so "..._3.json" comes first, then
    // "..._2.json", and the name without a suffix last.
    EXPECT_EQ(listed[0]["filename"], base + "_3.json");
    EXPECT_EQ(listed[0]["preview"], "third");
    EXPECT_EQ(listed[1]["filename"], base + "_2.json");
    EXPECT_EQ(listed[2]["filename"], base + ".json");
    // The label is made from the stamp alone; the suffix does not show in it.
    EXPECT_EQ(listed[0]["label"], listed[2]["label"]);
    return;
  }
  FAIL() << "the clock kept turning over";
}

TEST_F(ChatArchive, FailedArchiveLeavesTheHistory) {
  save_history(chat, Json::array({turn("user", "keep me")}));
  std::string before = read_text(chat.CHAT_HISTORY_PATH);
  write_text(dir / "blocker", "x");
  // No directory can be created below a regular file, so the copy fails without any change of
  // permissions.
  chat.CHAT_HISTORY_ARCHIVE_DIR = dir / "blocker" / "archive";
  EXPECT_FALSE(start_new_conversation(chat));
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), before);
}

TEST_F(ChatArchive, FailedResetIsReported) {
  // There is no readable history to archive here, so the false comes from failing to write the new
  // "[]".
  fs::create_directories(chat.CHAT_HISTORY_PATH);  // a directory where the file should be
  EXPECT_FALSE(start_new_conversation(chat));
}

TEST_F(ChatArchive, MissingDirectoryListsNothing) { EXPECT_EQ(list_archived_conversations(chat), Json::array()); }

TEST_F(ChatArchive, ListingOrderLabelsAndSkippedFiles) {
  const std::string two = "[{\"role\": \"user\", \"content\": \"q\"}, {\"role\": \"assistant\", \"content\": \"a\"}]";
  // The later names with month 13, 30 February and hour 24 have the right number of digits but are
  // no real times. They are still listed, with the raw text as their label.
  archive_file("chat_history_20260905_140311.json", two);
  archive_file("chat_history_20260905_140311_2.json", two);
  archive_file("chat_history_20260906_090000.json", two);
  archive_file("chat_history_notes.json", two);
  archive_file("chat_history_20261305_140311.json", two);
  archive_file("chat_history_20260230_120000.json", two);
  archive_file("chat_history_20260905_240000.json", two);
  archive_file("chat_history_.json", two);
#ifndef _WIN32
  // Windows keeps names as UTF-16: no name there is anything but valid text.
  archive_file("chat_history_\xFF.json", two);
#endif
  // Skipped: empty, not a list, not JSON, cut off, byte-order mark, not UTF-8,
  // nothing but non-objects, a directory; ignored: names of another form.
  archive_file("chat_history_e1.json", "[]");
  archive_file("chat_history_e2.json", "{\"role\": \"user\"}");
  archive_file("chat_history_e3.json", "not json");
  // The text stops after two of the three bytes of a Korean character, so it is broken both as
  // JSON and as UTF-8.
  archive_file("chat_history_e4.json", "[{\"role\": \"user\", \"content\": \"\xEC\x95");
  archive_file("chat_history_e5.json", "\xEF\xBB\xBF" + two);
  archive_file("chat_history_e6.json", "[{\"role\": \"user\", \"content\": \"\xFF\"}]");
  archive_file("chat_history_e7.json", "[1, \"two\", null]");
  fs::create_directories(chat.CHAT_HISTORY_ARCHIVE_DIR / "chat_history_e8.json");
  archive_file("other.json", two);
  archive_file("chat_history_x.txt", two);
  // The history file's own name lacks the underscore after "chat_history", so it does not count as
  // an archive even inside this directory.
  archive_file("chat_history.json", two);

  // The rows are in the order of the listing, descending by name: letters come before digits, and
  // "chat_history_.json" is last because "." sorts before "2". A valid stamp loses its seconds:
  // 20260905_140311 becomes "2026-09-05 14:03".
  static const struct {
    const char* filename;
    const char* label;
  } expected[] = {
#ifndef _WIN32
      {"chat_history_\xEF\xBF\xBD.json", "\xEF\xBF\xBD"},
#endif
      {"chat_history_notes.json", "notes"},
      {"chat_history_20261305_140311.json", "20261305_140311"},
      {"chat_history_20260906_090000.json", "2026-09-06 09:00"},
      {"chat_history_20260905_240000.json", "20260905_240000"},
      {"chat_history_20260905_140311_2.json", "2026-09-05 14:03"},
      {"chat_history_20260905_140311.json", "2026-09-05 14:03"},
      {"chat_history_20260230_120000.json", "20260230_120000"},
      {"chat_history_.json", ""},
  };
  Json listed = list_archived_conversations(chat);
  ASSERT_EQ(listed.size(), std::size(expected)) << common::json_text(listed);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(listed[i]["filename"], expected[i].filename) << i;
    EXPECT_EQ(listed[i]["label"], expected[i].label) << expected[i].filename;
  }
  // Searched by name because its index differs: where the name with the invalid byte exists, one
  // more entry stands before it.
  auto notes = std::find_if(listed.begin(), listed.end(),
                           [](const Json& entry) { return entry["filename"] == "chat_history_notes.json"; });
  ASSERT_NE(notes, listed.end());
  // Comparing the text fixes the order of the keys as well as their values.
  EXPECT_EQ(common::json_text(*notes),
            "{\"filename\": \"chat_history_notes.json\", \"label\": \"notes\", \"preview\": \"q\", \"turns\": 2, "
            "\"messages\": [{\"role\": \"user\", \"content\": \"q\"}, {\"role\": \"assistant\", \"content\": \"a\"}]}");
}

TEST_F(ChatArchive, PreviewIsTheStartOfTheFirstUserMessage) {
  std::string korean;
  // One "가" is three bytes in UTF-8. The preview keeps 60 characters, which is 180 of these 300
  // bytes; a limit counted in bytes would stop after 20.
  for (int i = 0; i < 100; ++i) korean += "가";
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "가";
  // Case d has a first user turn without content: the preview stays empty and does not move on to
  // "later". In case e the turn without a role is passed over, and the markup comes through
  // unescaped.
  static const struct {
    const char* name;
    Json turns;
    std::string preview;
  } cases[] = {
      {"chat_history_a.json", Json::array({turn("user", korean)}), sixty},
      {"chat_history_b.json", Json::array({turn("assistant", "hi"), turn("user", "second"), turn("user", "third")}),
       "second"},
      {"chat_history_c.json", Json::array({turn("assistant", "only")}), ""},
      {"chat_history_d.json", Json::array({Json{{"role", "user"}}, turn("user", "later")}), ""},
      {"chat_history_e.json", Json::array({Json{{"content", "no role"}}, turn("user", "<b>x</b>")}), "<b>x</b>"},
  };
  for (const auto& c : cases) {
    fs::remove_all(chat.CHAT_HISTORY_ARCHIVE_DIR);
    archive_file(c.name, common::json_text(c.turns));
    Json listed = list_archived_conversations(chat);
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_EQ(listed[0]["preview"], c.preview) << c.name;
    // Every stored object counts as a turn, also one without a role or content, so cases d and e
    // both give 2.
    EXPECT_EQ(listed[0]["turns"], c.turns.size()) << c.name;
  }
}

}  // namespace
}  // namespace dashboard::chat
