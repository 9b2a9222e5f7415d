// The backend setting file: its exact bytes, the values it accepts, and every
// shape of a bad file falling back to the configured default.
#include <gtest/gtest.h>

#include <filesystem>

#include "chat/chat_state.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// set_chat_backend writes the chosen backend to a small JSON file, and get_chat_backend reads it
// back, falling back to CHAT_BACKEND whenever the file gives no accepted value. The tests check
// both directions, on files the setter wrote and on raw bytes. A refused value returns false, but
// a failed write throws. The fixture builds chat from a path inside dir, so dir has to be declared
// first.
class ChatSettingsFile : public ::testing::Test {
 protected:
  ChatSettingsFile() : chat(common::Settings::in_directory(dir / "state").chat) {}
  TempDir dir;
  common::ChatSettings chat;
};

TEST_F(ChatSettingsFile, DefaultWithoutFile) {
  EXPECT_EQ(get_chat_backend(chat), "cli");
  chat.CHAT_BACKEND = "remote";  // an environment default is returned unvalidated
  EXPECT_EQ(get_chat_backend(chat), "remote");
}

TEST_F(ChatSettingsFile, SetWritesOneLineAndCreatesTheDirectory) {
  // The value is trimmed and lower-cased before it is checked and stored, so "  API \t" is written
  // as "api".
  ASSERT_TRUE(set_chat_backend(chat, "  API \t"));
  EXPECT_EQ(read_text(chat.CHAT_SETTINGS_PATH), "{\"backend\": \"api\"}");
  EXPECT_EQ(get_chat_backend(chat), "api");
  ASSERT_TRUE(set_chat_backend(chat, "cli"));
  EXPECT_EQ(read_text(chat.CHAT_SETTINGS_PATH), "{\"backend\": \"cli\"}");
  EXPECT_EQ(get_chat_backend(chat), "cli");
  for (const auto& entry : std::filesystem::directory_iterator(chat.CHAT_SETTINGS_PATH.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "chat_settings.json") << "left behind: " << entry.path();
  }
}

TEST_F(ChatSettingsFile, RefusedValuesWriteNothing) {
  // Only outer white space is removed, so "c li" stays invalid. The quotation mark would break the
  // JSON text if it were written, and \xFF is not valid UTF-8.
  for (const char* value : {"gpt", "", "c li", "api\"", "\xFF"}) {
    EXPECT_FALSE(set_chat_backend(chat, value)) << value;
    EXPECT_FALSE(std::filesystem::exists(chat.CHAT_SETTINGS_PATH)) << value;
  }
  // A refusal also has to leave an existing setting alone, not just avoid creating a file.
  write_text(chat.CHAT_SETTINGS_PATH, "{\"backend\": \"api\"}");
  EXPECT_FALSE(set_chat_backend(chat, "gpt"));
  EXPECT_EQ(read_text(chat.CHAT_SETTINGS_PATH), "{\"backend\": \"api\"}");
}

TEST_F(ChatSettingsFile, WriteFailureReachesTheCaller) {
  write_text(dir / "blocker", "a file where a directory should be");
  chat.CHAT_SETTINGS_PATH = dir / "blocker" / "chat_settings.json";
  // The exception keeps a failed write apart from a refused value, which returns false.
  EXPECT_THROW(set_chat_backend(chat, "api"), std::runtime_error);
}

TEST_F(ChatSettingsFile, FileContents) {
  // "remote" is not a value the file can supply, so getting it proves the fallback was used. With
  // "cli" as the default, a fallback would look the same as a file that says "cli".
  chat.CHAT_BACKEND = "remote";
  static const struct {
    const char* bytes;
    const char* expected;
  } cases[] = {
      {"{\"backend\": \"api\"}", "api"},
      {"{\"backend\": \" API \"}", "api"},
      {"{\"other\": 1, \"backend\": \"cli\"}", "cli"},
      {"{\"backend\": \"api\"}\r\n", "api"},
      {"{\"backend\": \"web\"}", "remote"},
      {"[\"api\"]", "remote"},
      {"\"api\"", "remote"},
      {"api", "remote"},
      {"", "remote"},
      {"{\"backend\": \"api\"", "remote"},
      {"\xEF\xBB\xBF{\"backend\": \"api\"}", "remote"},
      {"{\"backend\": \"api\xFF\"}", "remote"},
      {"{\"backend\": null}", "remote"},
      {"{\"backend\": [\"api\"]}", "remote"},
      {"{\"backend\": 1}", "remote"},
      {"{}", "remote"},
      {"null", "remote"},
  };
  // The stored value goes through the same trimming and lower-casing as a new one: " API " reads
  // as "api". A value of another type, even a list holding "api", gives the default.
  for (const auto& c : cases) {
    write_text(chat.CHAT_SETTINGS_PATH, c.bytes);
    EXPECT_EQ(get_chat_backend(chat), c.expected) << "file: " << c.bytes;
  }
}

TEST_F(ChatSettingsFile, UnreadableFileGivesTheDefault) {
  // The path exists but is a directory, so opening it as a file fails.
  std::filesystem::create_directories(chat.CHAT_SETTINGS_PATH);
  EXPECT_EQ(get_chat_backend(chat), "cli");
}

}  // namespace
}  // namespace dashboard::chat
