// The command-line backend on Windows against the fake tool: cmd.exe runs
// claude and codex with the file redirections, the input files carry CR LF,
// what a tool answers comes back as text, and a time-out or a stop ends the
// tool with everything it started. agy goes through PowerShell, which Wine
// does not have: that part runs on Windows itself only. No real AI tool is
// ever run.
#include "chat/cli_backend.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "chat/backends.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "support/env.hpp"
#include "support/fake_tool.hpp"
#include "support/process_probe.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::chat {
namespace {

namespace fs = std::filesystem;
using common::Json;
using dashboard::testing::behaviour_text;
using dashboard::testing::process_gone;
using dashboard::testing::read_text;
using detail::CHAT_INSTRUCTION;
using platform::path_from_utf8;
using platform::path_to_utf8;
using namespace std::chrono_literals;

const std::string SYSTEM_PROMPT =
    "당신은 학교 공문 처리 담당자를 돕는 비서입니다. 한국어로 간결하고 실무적으로 답하세요.";
// Mixes what cmd treats specially (quotes, &, |, a variable, a caret) with a backslash and curly
// quotes. claude and codex must receive it unchanged through a file; for agy the quote-like
// characters are dropped first.
const std::string HOSTILE = "He said \"hi\" & echo pwned | more; %PATH% ^ !x! 'q' \\ ‘인용’ “큰” end";

std::string instruction() { return std::string(CHAT_INSTRUCTION); }

// The unit is a string because a Hangul syllable takes three bytes in UTF-8; the tests count in
// syllables.
std::string repeated(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// How each convention's fake answers: claude on standard output, codex into
// the file named after "-o" (its eighth argument).
struct Convention {
  const char* provider;
  // Ends just before the exit code, so a test can append the code it expects.
  const char* failure_head;
  std::string (*answer)(const std::string& text);
};

std::string on_stdout(const std::string& text) { return "out " + behaviour_text(text) + "\n"; }
// The fake counts arguments from one, so argument 8 is index 7 in the recorded list.
std::string into_result_file(const std::string& text) { return "write-arg 8 " + behaviour_text(text) + "\n"; }

const Convention CONVENTIONS[] = {
    {"claude", "claude CLI 호출 실패(종료 코드 ", on_stdout},
    {"codex", "codex 호출 실패(종료 코드 ", into_result_file},
};

// Runs the real call against a fake tool. The tool and its records live in one temporary
// directory, while the call's own temporary files go to another, named by the environment
// variable. Keeping them apart means that anything left in the second one after a call is a
// leftover of that call.
class CliBackendTest : public ::testing::Test {
 protected:
  CliBackendTest() {
    chat_.CHAT_TIMEOUT = 10;
    chat_.MAX_HISTORY_TURNS = 20;
  }

  fs::path fake_tool(const std::string& behaviour, const std::string& name = "tool") {
    return dashboard::testing::install_fake_tool(tools_.path(), name, behaviour);
  }

  // The path is stored without quotes, even where it holds spaces. The time-out and
  // too-much-output messages repeat this same text, so those tests build their expected messages
  // from the setting.
  void use(const std::string& provider, const fs::path& tool) {
    chat_.CHAT_CLI_PROVIDER = provider;
    chat_.CHAT_CLI_EXECUTABLE = path_to_utf8(tool);
  }

  // The default stop token has no stop source behind it, so a plain call can end by an answer, a
  // failure or a time-out, but not by a stop.
  std::string call(const std::string& message = "질문", const Json& history = Json::array(), std::stop_token stop = {}) {
    return call_cli(chat_, history, message, SYSTEM_PROMPT, std::move(stop));
  }

  std::vector<std::string> received_args() const { return dashboard::testing::recorded_args(tools_.path()); }
  std::string record(const std::string& name) const { return read_text(tools_ / name); }
  fs::path path_record(const char* name) const {
    return path_from_utf8(dashboard::testing::recorded_line(tools_.path(), name));
  }
  // std::stoi throws on an empty record. Where the tool may be ended before it has started its
  // child, the tests therefore check the record first.
  int child() const { return std::stoi(record("child")); }

  bool temp_dirs_left() const { return !fs::is_empty(tmp_.path()); }

  // The tool ran in the empty folder "work" of the call's input directory
  // (gone with it by now).
  void expect_working_folder(const fs::path& input_dir) const {
    EXPECT_EQ(path_record("cwd"), input_dir / "work");
  }

  // Catches BackendError alone; a time-out or a system failure passes through and fails the test.
  // When the call succeeds, the test is marked as failed and an empty text is returned.
  std::string failure_of(const std::string& message = "질문") {
    try {
      call(message);
    } catch (const BackendError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no BackendError";
    return {};
  }

  // The order of these members matters: tmpdir_ needs the path of tmp_, and chat_ needs that of
  // tools_. Destruction runs in reverse, so the variable's scope ends before the directory it
  // names is gone.
  dashboard::testing::TempDir tools_;
  dashboard::testing::TempDir tmp_;
  dashboard::testing::ScopedEnv tmpdir_{dashboard::testing::TEMP_DIR_VARIABLE, path_to_utf8(tmp_.path())};
  common::ChatSettings chat_ = common::Settings::in_directory(tools_ / "state").chat;
};

// ---------------------------------------------------------------- command texts

// Configured values and paths are each one word for cmd: no quote ends early
// and no variable expands. The configured command stands as it is.
TEST_F(CliBackendTest, ConfiguredValuesCannotChangeTheCommand) {
  // Two forms of quoting appear. A value with quotes inside has its quotes and each & escaped with
  // carets, and its inner quotes also get a backslash for the program's own parsing. A value
  // without quotes, such as the path with "&", just stands between plain ones. The single % in
  // "100%" has no partner, so it names no variable and passes.
  chat_.CHAT_CLI_EXECUTABLE = "npx claude";
  chat_.CHAT_CLI_TOOLS = "Read\" & echo x & \"";
  chat_.CHAT_CLI_MODEL = "100%";
  EXPECT_EQ(detail::claude_command(chat_, "C:\\t\\a & b\\in.txt"),
            "npx claude -p \"" + instruction() +
                "\" --tools ^\"Read\\^\" ^& echo x ^& \\^\"^\" --permission-mode bypassPermissions --model "
                "\"100%\" < \"C:\\t\\a & b\\in.txt\"");
  // What cmd cannot carry unchanged fails the call instead.
  for (const char* tools : {"Read\nGrep", "%PATH%"}) {
    chat_.CHAT_CLI_TOOLS = tools;
    // A line feed would end the command and a paired %PATH% would expand even between quotes, so
    // building the command throws before anything is run.
    EXPECT_THROW(detail::claude_command(chat_, "C:\\t\\in.txt"), std::invalid_argument) << tools;
  }
}

// ---------------------------------------------------------------- claude

// A command with its arguments runs with them; a tool whose path holds spaces
// still runs as that one file.
TEST_F(CliBackendTest, ExecutableIsTheCommandAsConfigured) {
  fs::path tool = fake_tool("out answer\n", "my tool");
  for (const std::string& command : {platform::shell_quoted(path_to_utf8(tool)) + " --verbose", path_to_utf8(tool)}) {
    SCOPED_TRACE(command);
    chat_.CHAT_CLI_PROVIDER = "claude";
    chat_.CHAT_CLI_EXECUTABLE = command;
    EXPECT_EQ(call(), "answer");
    std::vector<std::string> args = received_args();
    ASSERT_FALSE(args.empty());
    // Compares two truths: the first argument is "--verbose" exactly when the configured command
    // carried it. The bare path with a space must not be split, or "tool" would turn up as an
    // argument.
    EXPECT_EQ(args.front() == "--verbose", command.ends_with("--verbose"));
  }
}

TEST_F(CliBackendTest, ToolAndModelSettingsReachClaudeAsSingleArguments) {
  use("claude", fake_tool("out answer\n"));
  // A quote, a lone %, an & and a space in one value, and a trailing caret in the other, must come
  // through cmd and the program's argument parsing as two whole arguments.
  chat_.CHAT_CLI_TOOLS = "Read,Grep \"%PATH\" & x";
  chat_.CHAT_CLI_MODEL = "son net^";
  EXPECT_EQ(call(), "answer");
  EXPECT_EQ(received_args(),
            (std::vector<std::string>{"-p", instruction(), "--tools", "Read,Grep \"%PATH\" & x", "--permission-mode",
                                      "bypassPermissions", "--model", "son net^"}));
  // The user chose the tools, and where they work.
  EXPECT_TRUE(fs::equivalent(path_record("cwd"), fs::current_path())) << path_to_utf8(path_record("cwd"));
}

TEST_F(CliBackendTest, ClaudeGetsTheConversationOnStandardInputFromAFileWithCrLf) {
  // The fake writes two leading spaces and two trailing line ends; the answer comes back trimmed
  // at both ends.
  use("claude", fake_tool("out   답변입니다\\r\\n\\r\\n\n"));
  Json history = Json::parse(R"([{"role": "user", "content": "앞 질문"}, {"role": "assistant", "content": "앞 답"}])");
  EXPECT_EQ(call(HOSTILE, history), "답변입니다");
  EXPECT_EQ(received_args(), (std::vector<std::string>{"-p", instruction(), "--tools", "", "--strict-mcp-config",
                                                       "--setting-sources", "user"}));
  std::string conversation = detail::render_conversation(chat_, history, HOSTILE, SYSTEM_PROMPT);
  // Standard input equals the rendered conversation with nothing changed but its line ends: the
  // quotes in HOSTILE are still there. The instruction is not part of it, since claude gets that
  // through "-p".
  EXPECT_EQ(record("stdin"), platform::with_native_line_ends(conversation));
  EXPECT_NE(record("stdin").find("\r\n[사용자] 앞 질문\r\n"), std::string::npos);

  fs::path in = path_record("stdin_path");
  EXPECT_EQ(in.filename(), "in.txt");
  // The input file lies in a directory of its own directly under the temporary one. The paths are
  // compared by the file system because one folder can be spelled in several ways.
  EXPECT_TRUE(fs::equivalent(in.parent_path().parent_path(), tmp_.path())) << path_to_utf8(in);
  // The directory's name carries the id of the process that made it, and it has to be this test's
  // process, not the tool's.
  EXPECT_EQ(platform::temp_dir_process(path_to_utf8(in.parent_path().filename()), "papyrn-chat-in-"),
            static_cast<long long>(::GetCurrentProcessId()))
      << path_to_utf8(in);
  expect_working_folder(in.parent_path());
  fs::path out = path_record("stdout_path");
  EXPECT_EQ(out.filename(), "out.txt");
  std::string out_dir = path_to_utf8(out.parent_path().filename());
  EXPECT_EQ(out_dir.rfind("papyrn-chat-", 0), 0u) << out_dir;
  // The output directory is a separate one. Its prefix is also the start of the input directory's
  // prefix, so the check above alone would accept the input directory.
  EXPECT_NE(out_dir.rfind("papyrn-chat-in-", 0), 0u) << out_dir;

  EXPECT_FALSE(temp_dirs_left());
  EXPECT_FALSE(fs::exists(tools_ / "pwned"));
}

TEST_F(CliBackendTest, ClaudeAnswersComeBackAsText) {
  std::string long_answer = repeated("가", 2000);
  // 2,000 syllables come back whole: the 500-character cut applies to failure texts, not to
  // answers. Standard error shares the output file, so a warning becomes part of a successful
  // answer.
  struct {
    std::string behaviour;
    std::string expected;
  } cases[] = {
      {"out 첫 줄\\r\\n둘째 줄\\r\\n\\r\\n\n", "첫 줄\n둘째 줄"},
      {"out " + long_answer + "\n", long_answer},
      {"out answer\\r\\n\nerr a warning\\r\\n\n", "answer\na warning"},
  };
  for (const auto& c : cases) {
    use("claude", fake_tool(c.behaviour));
    EXPECT_EQ(call(), c.expected) << c.behaviour;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// cmd's own messages come in the console's code page, 949 on Korean Windows;
// the tool's UTF-8 lines stay as they are. tests.cmake runs this once more
// under a Korean locale, where Wine's console code page is 949.
TEST_F(CliBackendTest, KoreanConsoleLinesAreReadInTheConsolesCodePage) {
  if (::GetOEMCP() != 949) GTEST_SKIP() << "needs the Korean console code page (949), not " << ::GetOEMCP();
  // The encoding is chosen line by line. In the first case one line is read in code page 949 and
  // the next stays UTF-8; reading the whole output one way would garble one of them. In the second
  // case 0xFF is valid in neither and becomes a replacement mark.
  struct {
    std::string behaviour;
    std::string expected;
  } cases[] = {
      {"out 'claude'\\xc0\\xba(\\xb4\\xc2) \\xb3\\xbb\\xba\\xce \\xb6\\xc7\\xb4\\xc2 \\xbf\\xdc\\xba\\xce "
       "\\xb8\\xed\\xb7\\xc9\\r\\n\nout 도구의 답\\r\\n\n",
       "'claude'은(는) 내부 또는 외부 명령\n도구의 답"},
      {"out ok \\xff end\n", "ok \xEF\xBF\xBD end"},
  };
  for (const auto& c : cases) {
    use("claude", fake_tool(c.behaviour));
    EXPECT_EQ(call(), c.expected) << c.behaviour;
  }
  // Bytes valid in neither are replaced in a failure text too.
  use("claude", fake_tool("out bad \\xff\\r\\n\nexit 5\n"));
  EXPECT_EQ(failure_of(), "claude CLI 호출 실패(종료 코드 5): bad \xEF\xBF\xBD\n");
}

TEST_F(CliBackendTest, ClaudeConventionFailureTexts) {
  std::string long_output = repeated("가", 600);
  // An exit code of 0 is not enough: empty or blank output fails as well, and a nonzero code fails
  // even with text present. Failure texts have their line ends folded but are not trimmed, and are
  // cut at 500 characters, so 600 syllables lose 100 whole ones. The head names the configured
  // provider, here also "gemini".
  struct {
    const char* provider;
    std::string behaviour;
    std::string expected;
  } cases[] = {
      {"claude", "exit 0\n", "claude CLI 호출 실패(종료 코드 0): "},
      {"claude", "out   \\r\\n\\t\n", "claude CLI 호출 실패(종료 코드 0):   \n\t"},
      {"claude", "err boom\\r\\n\nexit 3\n", "claude CLI 호출 실패(종료 코드 3): boom\n"},
      {"claude", "out partial answer\\r\\n\nexit 1\n", "claude CLI 호출 실패(종료 코드 1): partial answer\n"},
      {"gemini", "exit 2\n", "gemini CLI 호출 실패(종료 코드 2): "},
      {"claude", "out " + long_output + "\nexit 1\n", "claude CLI 호출 실패(종료 코드 1): " + repeated("가", 500)},
  };
  for (const auto& c : cases) {
    use(c.provider, fake_tool(c.behaviour));
    EXPECT_EQ(failure_of(), c.expected) << c.behaviour;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// ---------------------------------------------------------------- codex

TEST_F(CliBackendTest, CodexGetsTheCombinedInputAndAnswersInItsResultFile) {
  // The progress line goes to standard output and must not show up in the answer, which is the
  // result file's text, trimmed.
  use("codex", fake_tool("out progress line\\r\\n\nwrite-arg 8 \\r\\n코덱스 답\\r\\n\n"));
  EXPECT_EQ(call(HOSTILE), "코덱스 답");
  std::vector<std::string> args = received_args();
  // Stops here on a wrong count, because the lines below index into the list: seven fixed
  // arguments, the result path, then five more.
  ASSERT_EQ(args.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 7),
            (std::vector<std::string>{"exec", "-s", "read-only", "--skip-git-repo-check", "--ephemeral",
                                      "--ignore-rules", "-o"}));
  fs::path result = path_from_utf8(args[7]);
  EXPECT_EQ(result.filename(), "result.txt");
  EXPECT_EQ(path_to_utf8(result.parent_path().filename()).rfind("papyrn-chat-in-", 0), 0u) << args[7];
  EXPECT_EQ(std::vector<std::string>(args.begin() + 8, args.end()),
            (std::vector<std::string>{"-C", path_to_utf8(result.parent_path() / "work"), "-c",
                                      "web_search=disabled", "-"}));
  expect_working_folder(result.parent_path());
  // codex has no separate prompt argument, so the instruction comes in the same input file, ahead
  // of the conversation.
  EXPECT_EQ(record("stdin"),
            platform::with_native_line_ends(detail::combined_input(chat_, Json::array(), HOSTILE, SYSTEM_PROMPT)));
  // Input and result share one directory, and the working folder is an empty subfolder of it, so
  // neither file lies in the folder where the tool works.
  EXPECT_EQ(path_record("stdin_path").parent_path(), result.parent_path());
  EXPECT_EQ(path_record("stdin_path").filename(), "in.txt");
  EXPECT_EQ(path_record("stdout_path").filename(), "log.txt");
  EXPECT_FALSE(temp_dirs_left());
}

TEST_F(CliBackendTest, CodexSucceedsWithAnEmptyLogAndNeverAnswersWithTheLog) {
  use("codex", fake_tool("write-arg 8 answer only\n"));
  EXPECT_EQ(call(), "answer only");
  // With exit code 0 and no result file the call still fails, and the log serves as the failure
  // text.
  use("codex", fake_tool("out looks like an answer\\r\\n\n"));
  EXPECT_EQ(failure_of(), "codex 호출 실패(종료 코드 0): looks like an answer\n");
}

TEST_F(CliBackendTest, CodexFailureTexts) {
  // The failure text is the result file's content when there is any, as with "partial" at exit
  // code 2, where "log" is not reported. Otherwise it is the log, with standard error included,
  // cut at 500 characters.
  struct {
    std::string behaviour;
    std::string expected;
  } cases[] = {
      {"out reading prompt from stdin\\r\\n\nerr model busy\\r\\n\n",
       "codex 호출 실패(종료 코드 0): reading prompt from stdin\nmodel busy\n"},
      {"out log\\r\\n\nwrite-arg 8 partial\nexit 2\n", "codex 호출 실패(종료 코드 2): partial"},
      {"err auth failed\\r\\n\nexit 1\n", "codex 호출 실패(종료 코드 1): auth failed\n"},
      {"out " + repeated("나", 700) + "\nexit 1\n", "codex 호출 실패(종료 코드 1): " + repeated("나", 500)},
      {"exit 0\n", "codex 호출 실패(종료 코드 0): "},
  };
  for (const auto& c : cases) {
    use("codex", fake_tool(c.behaviour));
    EXPECT_EQ(failure_of(), c.expected) << c.behaviour;
  }
  EXPECT_FALSE(temp_dirs_left());
}

// ---------------------------------------------------------------- every convention

TEST_F(CliBackendTest, TheProviderChoosesTheConvention) {
  // Answers "claude" on standard output, and "codex" into an eighth argument
  // when there is one, which only the codex convention gives.
  fs::path tool = fake_tool("out claude\nwrite-arg 8 codex\n");
  struct {
    const char* provider;
    const char* convention;
  } cases[] = {{"claude", "claude"}, {"codex", "codex"}, {"gemini", "claude"}, {"", "claude"}};
  // A provider name that is unknown or empty falls back to the claude convention.
  for (const auto& c : cases) {
    use(c.provider, tool);
    EXPECT_EQ(call(), c.convention) << c.provider;
  }
}

TEST_F(CliBackendTest, AMissingToolFailsWithTheInterpretersMessage) {
  for (const Convention& c : CONVENTIONS) {
    use(c.provider, tools_ / "no-such-tool");
    std::string message = failure_of();
    // cmd itself runs and ends with 9009, its code for a command it cannot find, so a missing tool
    // shows up as an ordinary tool failure.
    EXPECT_EQ(message.rfind(std::string(c.failure_head) + "9009): ", 0), 0u) << message;
    // The 7 is the length of "9009): ", so anything beyond it is text from cmd.
    EXPECT_GT(message.size(), std::string(c.failure_head).size() + 7) << "cmd's own message follows: " << message;
  }
  EXPECT_FALSE(temp_dirs_left());
}

TEST_F(CliBackendTest, ATimeOutStopsTheToolAndEverythingItStarted) {
  // Long enough for a loaded machine to start both programs under Wine.
  chat_.CHAT_TIMEOUT = 8;
  for (const Convention& c : CONVENTIONS) {
    // The record of the previous round is removed first, or its old process id could be taken for
    // the new child's.
    fs::remove(tools_ / "child");
    // The tool starts a child and then sleeps for 30 seconds, well past the time-out of 8, so it
    // cannot end by itself first.
    use(c.provider, fake_tool("child\nsleep 30000\n"));
    auto started = std::chrono::steady_clock::now();
    try {
      call();
      ADD_FAILURE() << c.provider << ": no time-out";
    } catch (const BackendTimeout& e) {
      EXPECT_EQ(std::string(e.what()),
                "시간 초과: " + chat_.CHAT_CLI_EXECUTABLE + " 명령이 8초 안에 응답하지 않아 중지했습니다.")
          << c.provider;
    }
    // The time-out of 8 seconds plus 5 for ending the processes, still far below the 30 seconds of
    // sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 13s) << c.provider;
    ASSERT_FALSE(record("child").empty()) << c.provider;
    EXPECT_TRUE(process_gone(child(), 2000ms)) << c.provider;
    EXPECT_FALSE(temp_dirs_left()) << c.provider;
  }
}

TEST_F(CliBackendTest, AStopEndsTheToolAndEverythingItStarted) {
  for (const Convention& c : CONVENTIONS) {
    fs::remove(tools_ / "child");
    use(c.provider, fake_tool("child\nsleep 30000\n"));
    std::stop_source stop;
    std::thread stopper([&] {
      // Waits up to 500 times 20 ms, 10 seconds, for the child's record, so that the stop arrives
      // when there is a child to end. The stop is requested even if no record appears.
      for (int i = 0; i < 500 && record("child").empty(); ++i) std::this_thread::sleep_for(20ms);
      stop.request_stop();
    });
    EXPECT_THROW(call("질문", Json::array(), stop.get_token()), BackendStopped) << c.provider;
    // EXPECT_THROW catches whatever the call throws, so this line is reached; destroying a thread
    // that was not joined would end the program.
    stopper.join();
    ASSERT_FALSE(record("child").empty()) << c.provider;
    EXPECT_TRUE(process_gone(child(), 2000ms)) << c.provider;
    EXPECT_FALSE(temp_dirs_left()) << c.provider;
  }
}

TEST_F(CliBackendTest, AChildLeftRunningAfterTheAnswerIsStopped) {
  for (const Convention& c : CONVENTIONS) {
    fs::remove(tools_ / "child");
    // Here the tool answers and exits by itself while its child goes on running. The call must
    // return the answer without waiting for the child, and still end it.
    use(c.provider, fake_tool("child\n" + c.answer("the answer")));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(call(), "the answer") << c.provider;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.provider;
    EXPECT_TRUE(process_gone(child(), 2000ms)) << c.provider;
    EXPECT_FALSE(temp_dirs_left()) << c.provider;
  }
}

// A tool that writes without end is ended, with what it started, once its
// output files pass MAX_TOOL_OUTPUT_BYTES, and the call fails; so does one
// that wrote that much and ended before it was seen.
TEST_F(CliBackendTest, AToolThatWritesTooMuchIsEndedAndFails) {
  // The first two write without end until they are stopped. The third writes a fixed amount above
  // the limit and exits, so the size has to be checked after the end too, not just while the tool
  // runs.
  struct {
    const char* provider;
    const char* behaviour;
  } cases[] = {
      {"claude", "child\nflood\n"},
      {"codex", "child\nflood\n"},
      {"claude", "flood 4000000\n"},
  };
  for (const auto& c : cases) {
    fs::remove(tools_ / "child");
    use(c.provider, fake_tool(c.behaviour));
    auto started = std::chrono::steady_clock::now();
    // The message starts with the configured command, without the provider's usual failure head or
    // an exit code.
    EXPECT_EQ(failure_of(), chat_.CHAT_CLI_EXECUTABLE + " 명령이 출력을 너무 많이 써서(3MB 넘게) 중지했습니다.")
        << c.provider << ": " << c.behaviour;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.behaviour;
    // The third case starts no child and so leaves no record to look up.
    if (!record("child").empty()) {
      EXPECT_TRUE(process_gone(child(), 2000ms)) << c.behaviour;
    }
    EXPECT_FALSE(temp_dirs_left()) << c.behaviour;
  }
}

TEST_F(CliBackendTest, ASystemFailureIsNeitherABackendErrorNorATimeOut) {
  // Points the temporary directory at a folder that does not exist, so the call fails on its own
  // files. This scope lies inside the fixture's and ends before it.
  dashboard::testing::ScopedEnv missing(dashboard::testing::TEMP_DIR_VARIABLE, path_to_utf8(tmp_ / "missing"));
  for (const Convention& c : CONVENTIONS) {
    use(c.provider, fake_tool(c.answer("answer")));
    // The specific types are caught before std::exception, which would otherwise take them too and
    // let a wrong kind of failure pass.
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

// ---------------------------------------------------------------- agy

// On Windows itself: agy gets the combined input without quote-like
// characters as its one "-p" value, through PowerShell.
TEST_F(CliBackendTest, RealWindowsAgyGetsTheCombinedInputThroughPowerShell) {
  if (dashboard::testing::running_under_wine()) {
    GTEST_SKIP() << "needs real Windows: Wine's powershell.exe is a stub that runs nothing";
  }
  use("antigravity", fake_tool("out 안티그래비티 답\\r\\n\nerr note\\r\\n\n"));
  // Standard error is merged into the answer here as well, and the line end after it is trimmed.
  EXPECT_EQ(call(HOSTILE), "안티그래비티 답\nnote");
  std::string expected_prompt =
      detail::without_quote_like_chars(detail::combined_input(chat_, Json::array(), HOSTILE, SYSTEM_PROMPT));
  // The whole prompt, line breaks included, has to arrive as one argument, with CR LF line ends.
  // What remains of HOSTILE, such as & and %PATH%, must reach the tool as plain text.
  EXPECT_EQ(received_args(),
            (std::vector<std::string>{"-p", platform::with_native_line_ends(expected_prompt), "--sandbox"}));
  EXPECT_FALSE(temp_dirs_left());
}

}  // namespace
}  // namespace dashboard::chat
