// The history file: its exact bytes, the trimming to the newest turns, every
// bad shape loading as empty, and the lock that new conversations take.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "chat/chat_state.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// The tests write the history through save_history or as raw bytes and read it back through
// load_history. Saving trims to the newest turns and ignores a failed write, while loading does
// not trim and turns anything that is not a readable JSON list into an empty one. Replacing the
// history for a new conversation has to wait for history_lock, which the last test holds while a
// second thread tries.
Json turn(const std::string& role, const std::string& content) { return Json{{"role", role}, {"content", content}}; }

// The content is the index, so a test can tell which turns were kept. Even indexes are the user's,
// odd ones the assistant's: 3 gives m0, m1 and m2, ending with a question.
Json numbered_turns(int n) {
  Json h = Json::array();
  for (int i = 0; i < n; ++i) {
    std::string content = "m";
    content += std::to_string(i);
    h.push_back(turn(i % 2 == 0 ? "user" : "assistant", content));
  }
  return h;
}

// chat is built from a path inside dir, so dir has to be declared first.
class ChatHistory : public ::testing::Test {
 protected:
  ChatHistory() : chat(common::Settings::in_directory(dir / "state").chat) {}
  TempDir dir;
  common::ChatSettings chat;
};

TEST_F(ChatHistory, MissingFileIsEmpty) { EXPECT_EQ(load_history(chat), Json::array()); }

// Only the quotation marks and the line break are escaped. Korean text, the emoji and "</script>"
// stay as they are, and the keys keep the order in which they were added.
TEST_F(ChatHistory, SavedBytesAreIndentedWithNonAsciiAsIs) {
  Json user = turn("user", "안녕 \"따옴표\"\n</script>");
  user["images"] = Json::array({Json{{"base64", "AAAA"}, {"mime_type", "image/png"}}});
  save_history(chat, Json::array({user, turn("assistant", "네 😀")}));
  // Line ends are the platform's: CR LF on Windows.
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH),
            platform::with_native_line_ends(
            "[\n"
            "  {\n"
            "    \"role\": \"user\",\n"
            "    \"content\": \"안녕 \\\"따옴표\\\"\\n</script>\",\n"
            "    \"images\": [\n"
            "      {\n"
            "        \"base64\": \"AAAA\",\n"
            "        \"mime_type\": \"image/png\"\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  {\n"
            "    \"role\": \"assistant\",\n"
            "    \"content\": \"네 😀\"\n"
            "  }\n"
            "]"));
  EXPECT_EQ(load_history(chat), Json::array({user, turn("assistant", "네 😀")}));
}

TEST_F(ChatHistory, EmptyHistoryIsTwoCharacters) {
  save_history(chat, Json::array());
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), "[]");
}

TEST_F(ChatHistory, SaveKeepsTheNewestTurns) {
  // The oldest five of the 45 are dropped, which leaves m5 to m44.
  save_history(chat, numbered_turns(45));
  Json stored = load_history(chat);
  ASSERT_EQ(stored.size(), 40u);
  EXPECT_EQ(stored.front()["content"], "m5");
  EXPECT_EQ(stored.back()["content"], "m44");

  // A limit of 1 keeps two entries, so it stands for a question and an answer. The cut counts from
  // the end whatever the roles are: of m0 to m4 it leaves m3 and m4, and the list begins with an
  // answer.
  chat.MAX_HISTORY_TURNS = 1;
  save_history(chat, numbered_turns(5));
  EXPECT_EQ(load_history(chat), Json::array({turn("assistant", "m3"), turn("user", "m4")}));
}

TEST_F(ChatHistory, LoadReturnsTheStoredListUntrimmed) {
  // Written past save_history, which would have trimmed the list.
  write_text(chat.CHAT_HISTORY_PATH, common::json_text(numbered_turns(50)));
  EXPECT_EQ(load_history(chat).size(), 50u);
}

TEST_F(ChatHistory, FailedSaveIsIgnored) {
  write_text(dir / "blocker", "x");
  chat.CHAT_HISTORY_PATH = dir / "blocker" / "chat_history.json";
  EXPECT_NO_THROW(save_history(chat, numbered_turns(2)));
}

TEST_F(ChatHistory, SaveLeavesNoTemporaryFiles) {
  save_history(chat, numbered_turns(2));
  // The second save replaces an existing file, the first created it; neither may leave anything
  // beside it.
  save_history(chat, numbered_turns(4));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(chat.CHAT_HISTORY_PATH.parent_path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "chat_history.json") << entry.path();
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ChatHistory, BadFilesLoadAsEmpty) {
  // Some of these are valid JSON but no list: an object, a string that contains "[]", null and a
  // number. A byte-order mark is refused even before a valid list.
  static const char* const files[] = {
      "{\"role\": \"user\", \"content\": \"a\"}",
      "[{\"role\": \"user\", \"content\": \"\xEC\x95",
      "[{\"role\": \"user\", \"content\": \"\xFF\"}]",
      "[{\"role\": \"user\", \"content\": \"a\"}",
      "hello",
      "",
      "\xEF\xBB\xBF[]",
      "\"[]\"",
      "null",
      "5",
  };
  for (const char* bytes : files) {
    write_text(chat.CHAT_HISTORY_PATH, bytes);
    EXPECT_EQ(load_history(chat), Json::array()) << "file: " << bytes;
  }
  // The file has to go first, since a directory cannot be created over it.
  std::filesystem::remove(chat.CHAT_HISTORY_PATH);
  std::filesystem::create_directories(chat.CHAT_HISTORY_PATH);
  EXPECT_EQ(load_history(chat), Json::array()) << "a directory";
}

TEST_F(ChatHistory, ElementsThatAreNotObjectsAreLeftOut) {
  // Being an object is the only condition: one without a role and an empty one are kept, while the
  // empty list is dropped with the numbers and strings.
  write_text(chat.CHAT_HISTORY_PATH, "[1, \"x\", null, {\"role\": \"user\", \"content\": \"a\"}, [], {\"content\": \"b\"}, {}]");
  EXPECT_EQ(load_history(chat), Json::array({turn("user", "a"), Json{{"content", "b"}}, Json::object()}));
}

TEST_F(ChatHistory, NewConversationWaitsForTheHistoryLock) {
  save_history(chat, numbered_turns(2));
  // Declared outside the block on purpose. The destructor of a future from std::async waits for
  // its task, so inside the block it would wait while the lock was still held, and the test would
  // hang.
  std::future<bool> started;
  {
    auto held = history_lock(chat);
    started = std::async(std::launch::async, [&] { return start_new_conversation(chat); });
    EXPECT_EQ(started.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Runs on the thread that holds the lock, so load_history must not wait for that lock itself.
    // The two turns show that the other thread has changed nothing yet.
    EXPECT_EQ(load_history(chat).size(), 2u);
  }
  EXPECT_TRUE(started.get());
  EXPECT_EQ(read_text(chat.CHAT_HISTORY_PATH), "[]");
}

}  // namespace
}  // namespace dashboard::chat
