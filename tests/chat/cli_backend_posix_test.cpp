// The command-line backend on POSIX against fake tools: small sh scripts, written per
// test, that record what they receive (arguments, standard input and where it
// comes from and goes to) and then answer, fail, stay silent or hang. No real
// AI tool is ever run.
#include "chat/cli_backend.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "chat/backends.hpp"
#include "chat/reply_limit.hpp"
#include "platform/file_argument.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "support/process_probe.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::chat {
namespace {

namespace fs = std::filesystem;
using common::Json;
using dashboard::testing::process_gone;
using dashboard::testing::read_text;
using dashboard::testing::write_text;
using detail::CHAT_INSTRUCTION;
using namespace std::chrono_literals;

const std::string SYSTEM_PROMPT =
    "당신은 학교 공문 처리 담당자를 돕는 비서입니다. 한국어로 간결하고 실무적으로 답하세요.";
// Mixes characters that sh treats specially with typographic quotes. If any shell expanded the
// text, its touch command would leave a file named PWNED, which the tests look for afterwards.
const std::string HOSTILE = "He said \"hi\" & echo pwned | cat; `id` $(touch PWNED) 'q' \\ ‘인용’ “큰” end";

std::string instruction() { return std::string(CHAT_INSTRUCTION); }

const std::string CUT = "\n\n" + std::string(REPLY_CUT_NOTE);

// std::string's own fill constructor repeats one char, but a Korean character takes three bytes in
// UTF-8, so the text is built from whole units.
std::string repeated(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// How each convention's fake answers: claude and agy on standard output,
// codex into the file named after "-o" (its eighth argument).
struct Convention {
  const char* provider;
  // Ends just before the exit code, so a test appends the number and the rest, as in "127): ".
  const char* failure_head;
  // Takes words already quoted for sh and returns the script line that delivers them where this
  // convention looks for the answer.
  std::string (*answer)(const std::string& sh_words);
};

std::string on_stdout(const std::string& words) { return "printf '%s' " + words + "\n"; }
// Inside the tool, "$8" is the path that follows "-o" on the codex command line.
std::string into_result_file(const std::string& words) { return "printf '%s' " + words + " > \"$8\"\n"; }

const Convention CONVENTIONS[] = {
    {"claude", "claude CLI 호출 실패(종료 코드 ", on_stdout},
    {"codex", "codex 호출 실패(종료 코드 ", into_result_file},
    {"antigravity", "antigravity CLI 호출 실패(종료 코드 ", on_stdout},
};

// A test writes a script with fake_tool, selects it with use, runs it with call or failure_of, and
// then reads what the script recorded. TMPDIR points to a directory of the fixture's own, so
// whatever a call leaves behind there can be seen.
class CliBackendTest : public ::testing::Test {
 protected:
  CliBackendTest() {
    chat_.CHAT_TIMEOUT = 10;
    chat_.MAX_HISTORY_TURNS = 20;
  }

  // An executable fake tool: it records its arguments (NUL-separated), where
  // its standard input and output point, its working directory and what is
  // in it, and its standard input, then runs `body`. $D is the directory of
  // the records.
  fs::path fake_tool(const std::string& body, const std::string& name = "tool") {
    fs::path path = tools_ / name;
    // Arguments end in NUL because they may themselves hold spaces, quotes or line ends. The
    // descriptors are looked up through $$, which stays the script's own process id inside $(...);
    // the readlink process itself has a pipe as its output there. Standard input is read to its
    // end before the body starts.
    write_text(path, "#!/bin/sh\nD='" + tools_.path().string() +
                         "'\n"
                         "printf '%s\\0' \"$@\" > \"$D/args\"\n"
                         "IN=$(readlink /proc/$$/fd/0); OUT=$(readlink /proc/$$/fd/1)\n"
                         "echo \"$IN\" > \"$D/stdin_path\"; echo \"$OUT\" > \"$D/stdout_path\"\n"
                         "pwd -P > \"$D/cwd\"; ls -A > \"$D/cwd_listing\"\n"
                         "cat > \"$D/stdin\"\n" +
                         body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void use(const std::string& provider, const fs::path& tool) {
    chat_.CHAT_CLI_PROVIDER = provider;
    chat_.CHAT_CLI_EXECUTABLE = tool.string();
  }

  std::string call(const std::string& message = "질문", const Json& history = Json::array()) {
    return call_cli(chat_, history, message, SYSTEM_PROMPT);
  }

  // Splits the record at its NULs: "-p", NUL, NUL gives "-p" and an empty argument, so an empty
  // value such as the one after --tools is not lost. Text after the last NUL would be ignored.
  std::vector<std::string> received_args() const {
    std::string raw = read_text(tools_ / "args");
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t nul; (nul = raw.find('\0', start)) != std::string::npos; start = nul + 1) {
      args.push_back(raw.substr(start, nul - start));
    }
    return args;
  }
  std::string record(const std::string& name) const { return read_text(tools_ / name); }
  // Removes the one line end that echo or pwd adds, leaving the bare path.
  std::string line_record(const std::string& name) const {
    std::string text = record(name);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  bool temp_dirs_left() const { return !fs::is_empty(tmp_.path()); }

  // The tool ran in the empty folder "work" of the call's input directory.
  void expect_empty_working_folder(const fs::path& input_dir) const {
    // The tool recorded its folder with symbolic links resolved, so the expected path is resolved
    // too. The folder is deleted by the time of this check, and the weak form accepts a path that
    // no longer exists.
    EXPECT_EQ(fs::path(line_record("cwd")), fs::weakly_canonical(input_dir / "work"));
    EXPECT_EQ(record("cwd_listing"), "");
  }

  // Returns the error's text for comparison. A call that succeeds marks the test failed and gives
  // an empty string, and an exception of another type passes through to the test framework.
  std::string failure_of(const std::string& message = "질문") {
    try {
      call(message);
    } catch (const BackendError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no BackendError";
    return {};
  }

  dashboard::testing::TempDir tools_;
  dashboard::testing::TempDir tmp_;
  // Declared after tmp_, whose path it needs, and destroyed before it. Both directories above are
  // therefore created before the variable changes.
  dashboard::testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
  common::ChatSettings chat_ = common::Settings::in_directory(tools_ / "state").chat;
};

// ---------------------------------------------------------------- command texts

// Configured values and paths are each one word: nothing in them is expanded.
// The configured command stands as it is.
TEST_F(CliBackendTest, ConfiguredValuesCannotChangeTheCommand) {
  // Two words that must stay two: quoting the configured command as a whole would make sh look for
  // a program named "npx claude".
  chat_.CHAT_CLI_EXECUTABLE = "npx claude";
  chat_.CHAT_CLI_TOOLS = "Read\" ; touch x ; \"";
  chat_.CHAT_CLI_MODEL = "$(touch x)`id`";
  // Within double quotes sh still acts on the dollar sign, backquote, double quote and backslash,
  // so those found in the values gain a backslash. The semicolon has no meaning there and stays as
  // it is.
  EXPECT_EQ(detail::claude_command(chat_, "/t/$HOME/in.txt"),
            "npx claude -p \"" + instruction() +
                "\" --tools \"Read\\\" ; touch x ; \\\"\" --permission-mode bypassPermissions --model "
                "\"\\$(touch x)\\`id\\`\" < \"/t/\\$HOME/in.txt\"");
  // The prompt comes from a file through $(cat ...). sh does not expand the result of a
  // substitution again, and the outer double quotes keep it one argument. The quotes inside the
  // parentheses are read separately, so the path can be quoted there.
  EXPECT_EQ(platform::sh_file_argument_command(detail::antigravity_command(chat_, "/t/a\"b/in.txt", "/t/out.txt")),
            "npx claude -p \"$(cat \"/t/a\\\"b/in.txt\")\" --sandbox > \"/t/out.txt\" 2>&1");
}

// A command with its arguments runs with them; a tool whose path holds spaces
// still runs as that one file, and one named relative to this process's
// working directory still runs from the tool's own.
TEST_F(CliBackendTest, ExecutableIsTheCommandAsConfigured) {
  fs::path tool = fake_tool("echo answer\n", "my tool");
  // Three forms of one tool: a command line with its path quoted and an argument added, the bare
  // path with its unquoted space, and a path relative to the current directory.
  for (const std::string& command : {"/bin/sh " + platform::shell_quoted(tool.string()) + " --verbose", tool.string(),
                                     fs::relative(tool).string()}) {
    SCOPED_TRACE(command);
    chat_.CHAT_CLI_PROVIDER = "claude";
    chat_.CHAT_CLI_EXECUTABLE = command;
    EXPECT_EQ(call(), "answer");
    std::vector<std::string> args = received_args();
    ASSERT_FALSE(args.empty());
    // The added argument comes first only in the form that starts with /bin/sh. In the others the
    // tool's first argument is one the backend supplies.
    EXPECT_EQ(args.front() == "--verbose", command.starts_with("/bin/sh"));
  }
}

TEST_F(CliBackendTest, ToolAndModelSettingsReachClaudeAsSingleArguments) {
  use("claude", fake_tool("echo answer\n"));
  chat_.CHAT_CLI_TOOLS = "Read,Grep \"$HOME\"";
  chat_.CHAT_CLI_MODEL = "son net`id`";
  EXPECT_EQ(call(), "answer");
  // With tools configured the command carries a permission mode, and the flags used for a call
  // without tools are absent.
  EXPECT_EQ(received_args(),
            (std::vector<std::string>{"-p", instruction(), "--tools", "Read,Grep \"$HOME\"", "--permission-mode",
                                      "bypassPermissions", "--model", "son net`id`"}));
  // The user chose the tools, and where they work.
  EXPECT_EQ(fs::path(line_record("cwd")), fs::weakly_canonical(fs::current_path()));
}

// ---------------------------------------------------------------- claude

TEST_F(CliBackendTest, ClaudeGetsTheConversationOnStandardInputFromAFile) {
  use("claude", fake_tool("printf '  답변입니다\\n\\n'\n"));
  Json history = Json::parse(R"([{"role": "user", "content": "앞 질문"}, {"role": "assistant", "content": "앞 답"}])");
  EXPECT_EQ(call(HOSTILE, history), "답변입니다");
  // The value after --tools is an empty argument of its own. Without its quotes it would vanish
  // from the command line and the next flag would be taken as the tool list.
  EXPECT_EQ(received_args(), (std::vector<std::string>{"-p", instruction(), "--tools", "", "--strict-mcp-config",
                                                       "--setting-sources", "user"}));
  // The message reaches the tool through a file and not through the command line, so it must
  // arrive byte for byte, quotes and dollar signs included.
  EXPECT_EQ(record("stdin"), detail::render_conversation(chat_, history, HOSTILE, SYSTEM_PROMPT));

  fs::path in = line_record("stdin_path");
  EXPECT_EQ(in.filename(), "in.txt");
  EXPECT_EQ(in.parent_path().parent_path(), tmp_.path());
  // The directory's name carries the id of the process that made it, which here is the test
  // itself.
  EXPECT_EQ(platform::temp_dir_process(in.parent_path().filename().string(), "papyrn-chat-in-"), ::getpid()) << in;
  expect_empty_working_folder(in.parent_path());
  fs::path out = line_record("stdout_path");
  EXPECT_EQ(out.filename(), "out.txt");
  EXPECT_EQ(out.parent_path().parent_path(), tmp_.path());
  std::string out_dir = out.parent_path().filename().string();
  EXPECT_EQ(out_dir.rfind("papyrn-chat-", 0), 0u) << out;
  // The input prefix begins with the output prefix, so the check above would accept an input
  // directory as well. This one shows that claude's output goes to a separate directory.
  EXPECT_NE(out_dir.rfind("papyrn-chat-in-", 0), 0u) << out;

  EXPECT_FALSE(temp_dirs_left());
  EXPECT_FALSE(fs::exists(fs::current_path() / "PWNED"));
  EXPECT_FALSE(fs::exists(tools_ / "PWNED"));
}

TEST_F(CliBackendTest, ClaudeAnswersComeBackAsText) {
  std::string long_answer = repeated("가", 2000);
  // The rows cover line ends turned into plain newlines, an invalid byte replaced by U+FFFD, and
  // error output joined to the answer. The limit counts 200000 characters, not bytes. In the last
  // row each line is four characters with its newline, so 200000 / 4 = 50000 lines are kept before
  // the note.
  struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {"printf '첫 줄\\r\\n둘째 줄\\r\\n\\r\\n'\n", "첫 줄\n둘째 줄"},
      {"printf 'ok \\377 end'\n", "ok \xEF\xBF\xBD end"},
      {"printf '%s' '" + long_answer + "'\n", long_answer},
      {"echo answer; echo 'a warning' >&2\n", "answer\na warning"},
      // The longest answer kept, one character more, and megabytes of output
      // (read only as far as the limit needs).
      {"yes 가 | head -n 200000 | tr -d '\\n'\n", repeated("가", 200000)},
      {"yes 가 | head -n 200001 | tr -d '\\n'\n", repeated("가", 200000) + CUT},
      {"yes 가나다 | head -c 3000000\n", repeated("가나다\n", 50000) + CUT},
  };
  for (const auto& c : cases) {
    use("claude", fake_tool(c.body));
    EXPECT_EQ(call(), c.expected) << c.body.substr(0, 80);
  }
  EXPECT_FALSE(temp_dirs_left());
}

TEST_F(CliBackendTest, ClaudeConventionFailureTexts) {
  std::string long_output = repeated("가", 600);
  // An answer of nothing but white space is a failure even with exit code 0. The output is quoted
  // untrimmed, with line ends and invalid bytes converted, and is cut to 500 characters, so 600
  // become 500. An unknown provider follows claude's convention but is named in its own error.
  struct {
    const char* provider;
    std::string body;
    std::string expected;
  } cases[] = {
      {"claude", "exit 0\n", "claude CLI 호출 실패(종료 코드 0): "},
      {"claude", "printf '  \\n\\t'\n", "claude CLI 호출 실패(종료 코드 0):   \n\t"},
      {"claude", "echo boom >&2; exit 3\n", "claude CLI 호출 실패(종료 코드 3): boom\n"},
      {"claude", "echo 'partial answer'; exit 1\n", "claude CLI 호출 실패(종료 코드 1): partial answer\n"},
      {"gemini", "exit 2\n", "gemini CLI 호출 실패(종료 코드 2): "},
      {"claude", "printf '%s' '" + long_output + "'; exit 1\n",
       "claude CLI 호출 실패(종료 코드 1): " + repeated("가", 500)},
      {"claude", "printf 'bad \\377\\r\\n'; exit 5\n", "claude CLI 호출 실패(종료 코드 5): bad \xEF\xBF\xBD\n"},
  };
  for (const auto& c : cases) {
    use(c.provider, fake_tool(c.body));
    EXPECT_EQ(failure_of(), c.expected) << c.body;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// ---------------------------------------------------------------- codex

TEST_F(CliBackendTest, CodexGetsTheCombinedInputAndAnswersInItsResultFile) {
  use("codex", fake_tool("echo 'progress line'\nprintf '\\r\\n코덱스 답\\r\\n' > \"$8\"\n"));
  EXPECT_EQ(call(HOSTILE), "코덱스 답");
  std::vector<std::string> args = received_args();
  // Seven fixed arguments, the result path, and five more make 13. It is an ASSERT because the
  // lines below index into the list.
  ASSERT_EQ(args.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 7),
            (std::vector<std::string>{"exec", "-s", "read-only", "--skip-git-repo-check", "--ephemeral",
                                      "--ignore-rules", "-o"}));
  // Index 7 here is "$8" in the script, since sh counts its arguments from 1.
  fs::path result = args[7];
  EXPECT_EQ(result.filename(), "result.txt");
  EXPECT_EQ(result.parent_path().filename().string().rfind("papyrn-chat-in-", 0), 0u) << result;
  EXPECT_EQ(std::vector<std::string>(args.begin() + 8, args.end()),
            (std::vector<std::string>{"-C", (result.parent_path() / "work").string(), "-c", "web_search=disabled",
                                      "-"}));
  expect_empty_working_folder(result.parent_path());
  EXPECT_EQ(record("stdin"), detail::combined_input(chat_, Json::array(), HOSTILE, SYSTEM_PROMPT));
  EXPECT_EQ(fs::path(line_record("stdin_path")), result.parent_path() / "in.txt");
  // Standard output is only a log for this convention, and it lies in the same directory as the
  // input and the result.
  EXPECT_EQ(fs::path(line_record("stdout_path")), result.parent_path() / "log.txt");
  EXPECT_FALSE(temp_dirs_left());
}

TEST_F(CliBackendTest, CodexSucceedsWithAnEmptyLogAndNeverAnswersWithTheLog) {
  use("codex", fake_tool("printf 'answer only' > \"$8\"\n"));
  EXPECT_EQ(call(), "answer only");
  // Exit code 0 with text on standard output alone is still a failure: the log may explain an
  // error but does not become the answer.
  use("codex", fake_tool("echo 'looks like an answer'\n"));
  EXPECT_EQ(failure_of(), "codex 호출 실패(종료 코드 0): looks like an answer\n");
}

TEST_F(CliBackendTest, CodexFailureTexts) {
  // The error quotes the result file when it holds text, as "partial" does over "log", and
  // otherwise the log, where standard output and error output are joined.
  struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {"echo 'reading prompt from stdin'; echo 'model busy' >&2\n",
       "codex 호출 실패(종료 코드 0): reading prompt from stdin\nmodel busy\n"},
      {"echo log; printf partial > \"$8\"; exit 2\n", "codex 호출 실패(종료 코드 2): partial"},
      {"echo 'auth failed' >&2; exit 1\n", "codex 호출 실패(종료 코드 1): auth failed\n"},
      {"printf '%s' '" + repeated("나", 700) + "'; exit 1\n", "codex 호출 실패(종료 코드 1): " + repeated("나", 500)},
      {"exit 0\n", "codex 호출 실패(종료 코드 0): "},
  };
  for (const auto& c : cases) {
    use("codex", fake_tool(c.body));
    EXPECT_EQ(failure_of(), c.expected) << c.body;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// ---------------------------------------------------------------- agy

TEST_F(CliBackendTest, AgyGetsTheCombinedInputWithoutQuotesAsTheOnePromptArgument) {
  use("antigravity", fake_tool("echo '안티그래비티 답'; echo 'note' >&2\n"));
  Json history = Json::parse(R"([{"role": "user", "content": "‘인용’ 질문"}, {"role": "assistant", "content": "답"}])");
  EXPECT_EQ(call(HOSTILE, history), "안티그래비티 답\nnote");
  // The expected prompt is built with the backend's own helpers, so the two literal checks further
  // down are what fix its content: quotes of every kind in the sample are gone, while $, &, | and
  // the backslash remain.
  std::string expected_prompt =
      detail::without_quote_like_chars(detail::combined_input(chat_, history, HOSTILE, SYSTEM_PROMPT));
  EXPECT_EQ(received_args(), (std::vector<std::string>{"-p", expected_prompt, "--sandbox"}));
  EXPECT_NE(expected_prompt.find("[사용자] 인용 질문"), std::string::npos);
  EXPECT_NE(expected_prompt.find("He said hi & echo pwned | cat; id $(touch PWNED) q \\ 인용 큰 end"),
            std::string::npos);
  // The prompt travels as an argument here, so standard input has nothing to deliver.
  EXPECT_EQ(record("stdin"), "");
  fs::path out = line_record("stdout_path");
  EXPECT_EQ(out.filename(), "out.txt");
  // Unlike claude's, this output file lies in the input directory.
  EXPECT_EQ(out.parent_path().filename().string().rfind("papyrn-chat-in-", 0), 0u) << out;
  EXPECT_FALSE(temp_dirs_left());
  EXPECT_FALSE(fs::exists(tools_ / "PWNED"));
}

TEST_F(CliBackendTest, AgyFailureTexts) {
  // Carriage returns are removed before the text is quoted, so the blank output of the last row
  // appears as two newlines with a space between them.
  struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {"echo 'not logged in'; exit 1\n", "antigravity CLI 호출 실패(종료 코드 1): not logged in\n"},
      {"exit 0\n", "antigravity CLI 호출 실패(종료 코드 0): "},
      {"printf '\\r\\n \\r\\n'\n", "antigravity CLI 호출 실패(종료 코드 0): \n \n"},
  };
  for (const auto& c : cases) {
    use("antigravity", fake_tool(c.body));
    EXPECT_EQ(failure_of(), c.expected) << c.body;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// ---------------------------------------------------------------- every convention

TEST_F(CliBackendTest, TheProviderChoosesTheConvention) {
  // Answers with the convention it recognises in its arguments.
  fs::path tool = fake_tool(
      "if [ \"$1\" = exec ]; then printf codex > \"$8\"; "
      "elif [ \"$3\" = --sandbox ]; then echo antigravity; "
      "elif [ \"$3\" = --tools ]; then echo claude; fi\n");
  // A provider without a convention of its own, and an empty one, both fall back to claude's.
  struct {
    const char* provider;
    const char* convention;
  } cases[] = {
      {"claude", "claude"}, {"codex", "codex"}, {"antigravity", "antigravity"}, {"gemini", "claude"}, {"", "claude"},
  };
  for (const auto& c : cases) {
    use(c.provider, tool);
    EXPECT_EQ(call(), c.convention) << c.provider;
  }
}

TEST_F(CliBackendTest, AMissingToolFailsWithTheShellsMessage) {
  for (const Convention& c : CONVENTIONS) {
    use(c.provider, tools_ / "no-such-tool");
    std::string message = failure_of();
    // 127 is the exit code sh uses for a command it cannot find. The wording around "not found"
    // differs between shells, so only those words are looked for.
    EXPECT_EQ(message.rfind(std::string(c.failure_head) + "127): ", 0), 0u) << message;
    EXPECT_NE(message.find("not found"), std::string::npos) << message;
  }
  EXPECT_FALSE(temp_dirs_left());
}

TEST_F(CliBackendTest, ATimeOutStopsTheToolAndEverythingItStarted) {
  chat_.CHAT_TIMEOUT = 0.3;
  for (const Convention& c : CONVENTIONS) {
    // Removes the previous round's record, so a tool that wrote none cannot pass on an old process
    // id.
    fs::remove(tools_ / "child");
    // The script ignores the polite signals, and the sleep it starts after the trap inherits that,
    // so only a signal that cannot be ignored ends them. The background sleep shows whether
    // processes the tool started are stopped too.
    use(c.provider, fake_tool("sleep 30 & echo $! > \"$D/child\"\ntrap '' TERM INT HUP\nsleep 30\n"));
    auto started = std::chrono::steady_clock::now();
    try {
      call();
      ADD_FAILURE() << c.provider << ": no time-out";
    } catch (const BackendTimeout& e) {
      EXPECT_EQ(std::string(e.what()),
                "시간 초과: " + chat_.CHAT_CLI_EXECUTABLE + " 명령이 0.3초 안에 응답하지 않아 중지했습니다.")
          << c.provider;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.provider;
    // std::stoi throws on empty text, so a missing process id has to end the test here.
    ASSERT_FALSE(record("child").empty()) << c.provider;
    EXPECT_TRUE(process_gone(std::stoi(record("child")), 2000ms)) << c.provider;
    EXPECT_FALSE(temp_dirs_left()) << c.provider;
  }
}

TEST_F(CliBackendTest, AChildLeftRunningAfterTheAnswerIsStopped) {
  for (const Convention& c : CONVENTIONS) {
    fs::remove(tools_ / "child");
    // The background sleep inherits the tool's standard output and keeps it open for 30 seconds
    // after the answer is written.
    use(c.provider, fake_tool("sleep 30 & echo $! > \"$D/child\"\n" + c.answer("'the answer'")));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(call(), "the answer") << c.provider;
    // Far less than the sleep's 30 seconds, so the call returned when the tool itself ended and
    // did not wait for its child.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.provider;
    EXPECT_TRUE(process_gone(std::stoi(record("child")), 2000ms)) << c.provider;
    EXPECT_FALSE(temp_dirs_left()) << c.provider;
  }
}

// A tool that writes without end is ended once its output files together pass
// MAX_TOOL_OUTPUT_BYTES, and the call fails: the disk does not fill, and no cut
// answer stands for one.
TEST_F(CliBackendTest, AToolThatWritesTooMuchIsEndedAndFails) {
  // Two million bytes of a single letter. Two such files make 4000000 bytes, past the 3MB cap,
  // though neither passes it alone.
  const std::string two_megabytes = "head -c 2000000 /dev/zero | tr '\\0' ";
  struct {
    const char* provider;
    std::string body;
  } cases[] = {
      {"claude", "yes 가나다라마바사\n"},
      {"codex", "yes 'progress line'\n"},
      {"codex", "yes 답 > \"$8\"\n"},
      // Each file alone under the cap, both together past it; and ended in time.
      {"codex", two_megabytes + "a > \"$8\"; " + two_megabytes + "b\n"},
      {"antigravity", "yes 'agy answer'\n"},
  };
  for (const auto& c : cases) {
    use(c.provider, fake_tool(c.body));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of(), chat_.CHAT_CLI_EXECUTABLE + " 명령이 출력을 너무 많이 써서(3MB 넘게) 중지했습니다.")
        << c.provider << ": " << c.body;
    // Half of the fixture's 10-second limit, so the call ended well before the time-out could have
    // been the cause.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.body;
    EXPECT_FALSE(temp_dirs_left()) << c.body;
  }
}

TEST_F(CliBackendTest, ASystemFailureIsNeitherABackendErrorNorATimeOut) {
  // Overrides the fixture's value for this test with a directory that does not exist, so the call
  // cannot create its temporary files and fails before any tool can answer.
  dashboard::testing::ScopedEnv missing("TMPDIR", (tmp_ / "missing").string());
  for (const Convention& c : CONVENTIONS) {
    use(c.provider, fake_tool(c.answer("answer")));
    // Handlers are tried in order, so the two specific types are ruled out before the general one
    // accepts what is left.
    try {
      call();
      ADD_FAILURE() << c.provider << ": no failure";
    } catch (const BackendError&) {
      ADD_FAILURE() << c.provider << ": reported as a tool failure";
    } catch (const BackendTimeout&) {
      ADD_FAILURE() << c.provider << ": reported as a time-out";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()), "") << c.provider;
    }
  }
}

}  // namespace
}  // namespace dashboard::chat
