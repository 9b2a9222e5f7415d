// The command-line backend's texts, the same on every system: the rendered
// conversation, the input without quote-like characters, the files read back,
// and the fixed form of each tool's command line (run against fake tools in
// cli_backend_posix_test.cpp and cli_backend_windows_test.cpp).
#include "chat/cli_backend.hpp"

#include <gtest/gtest.h>

#include <string>

#include "chat/backends.hpp"
#include "platform/file_argument.hpp"
#include "platform/platform.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat {
namespace {

namespace fs = std::filesystem;
using common::Json;
using dashboard::testing::write_text;
using detail::CHAT_INSTRUCTION;

const std::string SYSTEM_PROMPT =
    "당신은 학교 공문 처리 담당자를 돕는 비서입니다. 한국어로 간결하고 실무적으로 답하세요.";

std::string instruction() { return std::string(CHAT_INSTRUCTION); }

class CliCommandText : public ::testing::Test {
 protected:
  // Set in the constructor body, after the member initializer below has run, so the limit of 20
  // replaces whatever the settings gave and the short histories here are rendered whole.
  CliCommandText() { chat_.MAX_HISTORY_TURNS = 20; }
  common::ChatSettings chat_ = common::Settings::in_directory("/t/state").chat;
};

TEST_F(CliCommandText, RendersTheConversationAsOneTaggedBlock) {
  // Covers what a stored message may lack: only the role "user" gives the user label, so "system"
  // and a missing role both become [AI], missing content gives an empty text, and images leave no
  // trace.
  Json history = Json::parse(R"([
    {"role": "user", "content": "첫 질문", "images": [{"base64": "iVBORw0K", "mime_type": "image/png"}]},
    {"role": "assistant", "content": "첫 답\n둘째 줄"},
    {"role": "system", "content": "시스템"},
    {"role": "user"},
    {"content": "역할 없음"}
  ])");
  // Line breaks inside a message are kept as they are. The block ends with a bare "[AI]" and no
  // line feed, which leaves the assistant's turn open for the tool to continue.
  EXPECT_EQ(detail::render_conversation(chat_, history, "이번 질문", "지시\n\n[관련 공문 자료]"),
            "[시스템 지시] 지시\n\n[관련 공문 자료]\n"
            "[사용자] 첫 질문\n"
            "[AI] 첫 답\n둘째 줄\n"
            "[AI] 시스템\n"
            "[사용자] \n"
            "[AI] 역할 없음\n"
            "[사용자] 이번 질문\n"
            "[AI]");
  EXPECT_EQ(detail::render_conversation(chat_, Json::array(), "텍스트", SYSTEM_PROMPT),
            "[시스템 지시] " + SYSTEM_PROMPT + "\n[사용자] 텍스트\n[AI]");
}

TEST_F(CliCommandText, RendersOnlyTheRecentTurns) {
  // A turn is a question with its answer: a limit of 1 keeps the last two of these four messages.
  chat_.MAX_HISTORY_TURNS = 1;
  Json history =
      Json::parse(R"([{"role": "user", "content": "오래된 질문"}, {"role": "assistant", "content": "오래된 답"},
                                 {"role": "user", "content": "최근 질문"}, {"role": "assistant", "content": "최근 답"}])");
  EXPECT_EQ(detail::render_conversation(chat_, history, "지금", "S"),
            "[시스템 지시] S\n[사용자] 최근 질문\n[AI] 최근 답\n[사용자] 지금\n[AI]");
}

TEST_F(CliCommandText, CombinedInputPutsTheInstructionBeforeTheConversation) {
  EXPECT_EQ(detail::combined_input(chat_, Json::array(), "질문", "S"),
            instruction() + "\n\n대화 내용:\n[시스템 지시] S\n[사용자] 질문\n[AI]");
}

TEST(QuoteLikeChars, AreAllRemovedAndNothingElse) {
  struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"‘인용’", "인용"},
      {"“큰따옴표” \"straight\" 'single' `grave`", "큰따옴표 straight single grave"},
      {"«guillemets» ‚low‛ ＂fullwidth＂", "«guillemets» ‚low‛ ＂fullwidth＂"},
      {"", ""},
      {"'\"‘’“”`", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::without_quote_like_chars(c.input), c.expected) << c.input;
  // The count is of characters, not bytes: four curly quotes of three UTF-8 bytes each and three
  // ASCII ones make 7 entries, not 15.
  EXPECT_EQ(detail::QUOTE_LIKE_CHARS.size(), 7u);
}

TEST(ReadBack, ReplacesInvalidBytesAndFoldsLineEnds) {
  dashboard::testing::TempDir dir;
  // A lone CR and a CR LF each become one LF, so "a\r\r\nb" gives two line feeds and not three.
  struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"첫 줄\r\n둘째 줄\r\n", "첫 줄\n둘째 줄\n"},
      {"a\rb\r\rc", "a\nb\n\nc"},
      {"a\r\r\nb", "a\n\nb"},
      {"", ""},
  };
  for (const auto& c : cases) {
    write_text(dir / "out.txt", c.bytes);
    EXPECT_EQ(detail::read_back(dir / "out.txt"), c.expected) << c.bytes;
  }
  // A line that is not UTF-8 is read in the console's code page where there
  // is one (Windows; its Korean case is a Windows test); only what is valid in
  // neither is replaced.
  const std::string invalid = "ok \xff end \xed\xa0\x80";
  write_text(dir / "out.txt", invalid);
  // Without a console code page each bad byte is replaced by itself: one mark for 0xFF, and three
  // for ED A0 80, an encoded surrogate that UTF-8 does not allow.
  EXPECT_EQ(detail::read_back(dir / "out.txt"),
            platform::from_console_code_page(invalid)
                .value_or("ok \xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
  // A file that was never written reads as empty instead of throwing, so a tool that left no
  // result looks the same as one that wrote nothing.
  EXPECT_EQ(detail::read_back(dir / "missing.txt"), "");
}

// ---------------------------------------------------------------- command texts

TEST_F(CliCommandText, CommandTextsHaveTheirFixedForm) {
  fs::path in = "/tmp/papyrn-chat-in-Ab12Cd/in.txt";
  chat_.CHAT_CLI_EXECUTABLE = "claude";
  // With no model set its part is empty, which leaves the two spaces before "<".
  EXPECT_EQ(detail::claude_command(chat_, in),
            "claude -p \"" + instruction() +
                "\" --tools \"\" --strict-mcp-config --setting-sources user  < \"/tmp/papyrn-chat-in-Ab12Cd/in.txt\"");
  // Naming tools changes more than the list: the two flags that limit servers and setting sources
  // give way to a permission mode.
  chat_.CHAT_CLI_TOOLS = "Read,Grep";
  chat_.CHAT_CLI_MODEL = "sonnet";
  EXPECT_EQ(detail::claude_command(chat_, in),
            "claude -p \"" + instruction() +
                "\" --tools \"Read,Grep\" --permission-mode bypassPermissions --model \"sonnet\" < "
                "\"/tmp/papyrn-chat-in-Ab12Cd/in.txt\"");

  chat_.CHAT_CLI_EXECUTABLE = "codex";
  // The answer goes to the "-o" file, apart from the log. "2>&1" has to follow the log
  // redirection, or standard error would not go to the log.
  EXPECT_EQ(detail::codex_command(chat_, "/t/result.txt", "/t/in.txt", "/t/log.txt", "/t/work"),
            "codex exec -s read-only --skip-git-repo-check --ephemeral --ignore-rules -o \"/t/result.txt\" -C "
            "\"/t/work\" -c web_search=disabled - < \"/t/in.txt\" > \"/t/log.txt\" 2>&1");

  chat_.CHAT_CLI_EXECUTABLE = "agy";
  // One command object is rendered for both shells, so both texts can be checked on any system.
  platform::FileArgumentCommand agy = detail::antigravity_command(chat_, "/t/in.txt", "/t/out.txt");
  EXPECT_EQ(platform::sh_file_argument_command(agy), "agy -p \"$(cat \"/t/in.txt\")\" --sandbox > \"/t/out.txt\" 2>&1");
  EXPECT_EQ(platform::powershell_file_argument_script(agy),
            "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; $OutputEncoding = [System.Text.Encoding]::UTF8; "
            "$c = Get-Content -LiteralPath \"/t/in.txt\" -Raw -Encoding UTF8; "
            "$r = & agy -p $c --sandbox 2>&1 | ForEach-Object { \"$_\" } | Out-String; "
            "[System.IO.File]::WriteAllText(\"/t/out.txt\", $r, (New-Object System.Text.UTF8Encoding($false)))");
}

// agy's input is its command line, which has a limit (32,767 UTF-16 units on
// Windows, 128 KiB for one argument on Linux): the oldest turns are left out
// until the rest fits, and a turn that does not fit even alone is refused
// before any call.
TEST_F(CliCommandText, AgyInputLeavesOutTheOldestTurnsToFitItsCommandLine) {
  chat_.CHAT_CLI_EXECUTABLE = "agy";
  const auto agy = detail::antigravity_command(chat_, "/t/in.txt", "/t/out.txt");
  // Ten turns of about 20,000 bytes pass both limits. At most one fits in 32,767 units and at most
  // six in 128 KiB, so the assertions name just the newest and the oldest turn. The history limit
  // of 20 plays no part.
  const std::string big(20000, 'x');
  Json history = Json::array();
  for (int i = 0; i < 10; ++i) {
    history.push_back({{"role", "user"}, {"content", "turn" + std::to_string(i) + " " + big}});
  }
  std::string input = detail::antigravity_input(chat_, agy, history, "질문", SYSTEM_PROMPT);
  EXPECT_TRUE(platform::file_argument_fits(agy, input));
  EXPECT_NE(input.find("turn9 "), std::string::npos) << "the newest turn is kept";
  EXPECT_EQ(input.find("turn0 "), std::string::npos) << "the oldest turn is left out";
  EXPECT_TRUE(input.ends_with("[사용자] 질문\n[AI]"));

  // Input that already fits is the combined input without its quote-like characters, with nothing
  // left out.
  EXPECT_EQ(detail::antigravity_input(chat_, agy, Json::array(), "짧은 질문", SYSTEM_PROMPT),
            detail::without_quote_like_chars(detail::combined_input(chat_, Json::array(), "짧은 질문", SYSTEM_PROMPT)));
  try {
    // 200,000 characters exceed either limit even after the whole history is dropped.
    detail::antigravity_input(chat_, agy, history, std::string(200000, 'q'), SYSTEM_PROMPT);
    ADD_FAILURE() << "a message past the limit was not refused";
  } catch (const BackendError& e) {
    EXPECT_EQ(e.what(), detail::ANTIGRAVITY_TOO_LONG);
  }
}

TEST(WindowsCommandLineLength, CountsUtf16UnitsWithCrLf) {
  // A lone LF counts as two units because it is sent as CR LF, while an existing CR LF is not
  // doubled. Hangul takes one unit for its three bytes, and a character outside the basic plane
  // takes two.
  struct {
    const char* text;
    std::size_t expected;
  } cases[] = {
      {"", 0}, {"abc", 3}, {"가나", 2}, {"a\nb", 4}, {"a\r\nb", 4}, {"\xF0\x9F\x98\x80", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::windows_command_line_length(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace dashboard::chat
