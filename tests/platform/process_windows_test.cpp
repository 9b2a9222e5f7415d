// The command runner on Windows through cmd.exe with the fake tool: exit codes,
// redirection, the null standard streams, no inherited handles, the time-out
// and the stop that end the whole tree (a grandchild included), and every
// quoted text reaching the program as one unchanged argument.
#include "platform/process.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/file_argument.hpp"
#include "platform/paths.hpp"
#include "platform/quoting.hpp"
#include "support/fake_tool.hpp"
#include "support/process_probe.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

using dashboard::testing::install_fake_tool;
using dashboard::testing::process_gone;
using dashboard::testing::read_text;
using dashboard::testing::recorded_args;
using dashboard::testing::recorded_line;
using dashboard::testing::TempDir;
using dashboard::testing::write_text;
using namespace std::chrono_literals;

constexpr std::chrono::duration<double> GENEROUS = 10s;
// Enough for a loaded machine to start a tool and its child under Wine.
constexpr std::chrono::seconds TREE_START_TIME{8};

std::string q(const std::filesystem::path& path) { return shell_quoted(path_to_utf8(path)); }

int recorded_child(const std::filesystem::path& dir) { return std::stoi(read_text(dir / "child")); }

TEST(RunShell, ReturnsTheExitCode) {
  struct {
    const char* command;
    int expected;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"exit 9", 9},
      {"no-such-command-for-this-test", 9009},
  };
  for (const auto& c : cases) {
    CommandResult result = run_shell(c.command, GENEROUS);
    EXPECT_FALSE(result.timed_out) << c.command;
    EXPECT_EQ(result.exit_code, c.expected) << c.command;
  }
}

// The interpreter is started with /d /v:off, so no AutoRun command of the
// registry runs and no "!NAME!" expands whatever the registry says. Wine's cmd
// honours neither registry value, so the switches are checked where the
// interpreter receives them: a fake in ComSpec's place.
TEST(RunShell, StartsTheInterpreterWithoutAutoRunOrDelayedExpansion) {
  TempDir dir;
  auto interpreter = install_fake_tool(dir.path(), "cmd", "");
  testing::ScopedEnv comspec("ComSpec", path_to_utf8(interpreter));
  CommandResult result = run_shell("echo !NAME!", GENEROUS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(recorded_args(dir.path()), (std::vector<std::string>{"/d", "/v:off", "/c", "echo !NAME!"}));
}

TEST(RunShell, FollowsTheCommandsFileRedirection) {
  TempDir dir;
  write_text(dir / "in.txt", "첫 줄\r\n\"둘째\" | & 줄\r\n");
  CommandResult result = run_shell("type " + q(dir / "in.txt") + " > " + q(dir / "out.txt") + " 2>&1", GENEROUS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), "첫 줄\r\n\"둘째\" | & 줄\r\n");

  result = run_shell("type " + q(dir / "no such file.txt") + " > " + q(dir / "out.txt") + " 2>&1", GENEROUS);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_FALSE(read_text(dir / "out.txt").empty()) << "the error went into the file";
}

TEST(RunShell, StandardInputIsTheNullDeviceUnlessRedirected) {
  TempDir tools;
  auto tool = install_fake_tool(tools.path(), "tool", "");
  auto started = std::chrono::steady_clock::now();
  CommandResult result = run_shell(q(tool), GENEROUS);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(recorded_line(tools.path(), "stdin_path"), "NUL");
  EXPECT_EQ(read_text(tools / "stdin"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  write_text(tools / "in.txt", "입력");
  run_shell(q(tool) + " < " + q(tools / "in.txt"), GENEROUS);
  EXPECT_EQ(read_text(tools / "stdin"), "입력");
  EXPECT_EQ(std::filesystem::path(path_from_utf8(recorded_line(tools.path(), "stdin_path"))).filename(), "in.txt");
}

// A handle the server holds open (a socket, a state file) must not stay open
// in a child that may outlive the request.
TEST(RunShell, PassesOnNoOtherHandle) {
  TempDir dir;
  write_text(dir / "held", "x");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE held = ::CreateFileW((dir / "held").c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto tool = install_fake_tool(dir / "tools", "tool",
                                "probe-handle " + std::to_string(reinterpret_cast<std::uintptr_t>(held)) + "\n");
  EXPECT_EQ(run_shell(q(tool), GENEROUS).exit_code, 0);
  ::CloseHandle(held);
  EXPECT_EQ(read_text(dir / "tools" / "handle"), "closed");
}

TEST(RunShell, TimeOutEndsTheWholeTree) {
  TempDir dir;
  // The tool starts a grandchild of cmd that would sleep for ever, then waits.
  auto tool = install_fake_tool(dir.path(), "tool", "child\nsleep 30000\n");
  // Long enough for a loaded machine to start both programs under Wine.
  auto started = std::chrono::steady_clock::now();
  CommandResult result = run_shell(q(tool), TREE_START_TIME);
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(result.timed_out);
  EXPECT_GE(elapsed, TREE_START_TIME);
  EXPECT_LT(elapsed, TREE_START_TIME + 5s);
  ASSERT_FALSE(read_text(dir / "child").empty());
  EXPECT_TRUE(process_gone(recorded_child(dir.path()), 2000ms));
}

TEST(RunShell, ProcessesLeftBehindByAFinishedCommandAreEnded) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "child\nexit 4\n");
  auto started = std::chrono::steady_clock::now();
  CommandResult result = run_shell(q(tool), GENEROUS);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(process_gone(recorded_child(dir.path()), 2000ms));
}

TEST(RunShell, ATimeOutOfZeroOrBelowStopsAtOnce) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "sleep 30000\n");
  for (double seconds : {0.0, -1.0}) {
    auto started = std::chrono::steady_clock::now();
    CommandResult result = run_shell(q(tool), std::chrono::duration<double>(seconds));
    EXPECT_TRUE(result.timed_out) << seconds;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << seconds;
  }
}

TEST(RunShell, ATimeOutStopsOnlyItsOwnCommand) {
  TempDir dir;
  auto slow_tool = install_fake_tool(dir / "slow", "tool", "sleep 600\nout done\n");
  auto stuck_tool = install_fake_tool(dir / "stuck", "tool", "sleep 30000\n");
  CommandResult slow;
  std::thread other([&] { slow = run_shell(q(slow_tool) + " > " + q(dir / "out.txt"), GENEROUS); });
  CommandResult stopped = run_shell(q(stuck_tool), 100ms);
  other.join();
  EXPECT_TRUE(stopped.timed_out);
  EXPECT_FALSE(slow.timed_out);
  EXPECT_EQ(slow.exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), "done");
}

TEST(RunShell, AStopFromAnotherThreadEndsTheWholeTreeAtOnce) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "child\nsleep 30000\n");
  std::stop_source stop;
  std::thread stopper([&] {
    for (int i = 0; i < 500 && read_text(dir / "child").empty(); ++i) std::this_thread::sleep_for(20ms);
    stop.request_stop();
  });
  CommandResult result = run_shell(q(tool), 60s, stop.get_token());
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.timed_out);
  ASSERT_FALSE(read_text(dir / "child").empty());
  EXPECT_TRUE(process_gone(recorded_child(dir.path()), 2000ms));
}

TEST(RunShell, RunsInTheWorkingDirectoryGiven) {
  TempDir dir;
  auto tool = install_fake_tool(dir / "tools", "tool", "");
  const std::filesystem::path work = dir.path() / path_from_utf8("작업");
  std::filesystem::create_directory(work);
  RunOptions options;
  options.working_dir = work;
  EXPECT_EQ(run_shell(q(tool), GENEROUS, {}, options).exit_code, 0);
  EXPECT_TRUE(std::filesystem::equivalent(path_from_utf8(recorded_line(dir / "tools", "cwd")), work));
  std::filesystem::remove(dir / "tools" / "cwd");
  EXPECT_EQ(run_program(ProgramCall{path_to_utf8(tool), {}}, GENEROUS, {}, options).exit_code, 0);
  EXPECT_TRUE(std::filesystem::equivalent(path_from_utf8(recorded_line(dir / "tools", "cwd")), work));

  options.working_dir = dir / "missing";
  EXPECT_THROW(run_shell(q(tool), GENEROUS, {}, options), std::system_error);
}

// The watched files, looked at while the command runs and once more when it
// ends: past the cap the whole tree is ended at once, and the result says so.
TEST(RunShell, EndsACommandWhoseWatchedFilesPassTheirCap) {
  constexpr std::uintmax_t CAP = 2'000'000;
  struct {
    const char* behaviour;
    bool too_much;
    int exit_code;
  } cases[] = {
      {"child\nflood\n", true, 0},
      {"flood 3000000\nexit 3\n", true, 0},
      {"flood 1000000\nexit 3\n", false, 3},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto tool = install_fake_tool(dir / "tools", "tool", c.behaviour);
    RunOptions options;
    options.watched_files = {dir / "out.txt"};
    options.max_written_bytes = CAP;
    auto started = std::chrono::steady_clock::now();
    CommandResult result = run_shell(q(tool) + " > " + q(dir / "out.txt"), TREE_START_TIME + 20s, {}, options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, TREE_START_TIME + 5s) << c.behaviour;
    EXPECT_EQ(result.wrote_too_much, c.too_much) << c.behaviour;
    EXPECT_FALSE(result.timed_out) << c.behaviour;
    if (!c.too_much) {
      EXPECT_EQ(result.exit_code, c.exit_code) << c.behaviour;
    }
    if (!read_text(dir / "tools" / "child").empty()) {
      EXPECT_TRUE(process_gone(recorded_child(dir / "tools"), 2000ms)) << c.behaviour;
    }
  }
}

const char* const HOSTILE_TEXTS[] = {
    "plain",
    "",
    "two words",
    "\"",
    "'",
    "100%",
    "%PATH",
    "!PATH!",
    "^",
    "\\",
    "back\\\"slash",
    "trailing\\",
    "&|<>()^;,=",
    "say \"hi\" & exit 7",
    "한국어 ‘인용’ “큰따옴표”",
    "a=b",
    "-n",
};

// Every text that cmd_quoted accepts arrives at the program, through cmd.exe,
// as exactly one unchanged argument; and nothing in it runs.
TEST(ShellQuoting, EveryTextArrivesThroughCmdAsOneUnchangedArgument) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "");
  for (const char* text : HOSTILE_TEXTS) {
    for (const std::string& word : {shell_quoted(text), shell_word(text)}) {
      std::filesystem::remove(dir / "args");
      CommandResult result = run_shell(shell_word(path_to_utf8(tool)) + " " + word, GENEROUS);
      EXPECT_EQ(result.exit_code, 0) << word;
      EXPECT_EQ(recorded_args(dir.path()), std::vector<std::string>{text}) << word;
    }
  }
}

TEST(RunProgram, EachArgumentArrivesAsItIs) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "exit 5\n");
  std::vector<std::string> args(std::begin(HOSTILE_TEXTS), std::end(HOSTILE_TEXTS));
  args.push_back("line\nbreak");
  args.push_back("%PATH%");
  CommandResult result = run_program(ProgramCall{path_to_utf8(tool), args}, GENEROUS);
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(recorded_args(dir.path()), args);
}

TEST(RunProgram, ATimeOutEndsTheWholeTree) {
  TempDir dir;
  auto tool = install_fake_tool(dir.path(), "tool", "child\nsleep 30000\n");
  CommandResult result = run_program(ProgramCall{path_to_utf8(tool), {}}, TREE_START_TIME);
  EXPECT_TRUE(result.timed_out);
  EXPECT_TRUE(process_gone(recorded_child(dir.path()), 2000ms));
}

// agy is started as PowerShell with the script as one argument; the script
// arrives whole (here at a fake in PowerShell's place, since Wine's
// powershell.exe is a stub).
TEST(FileArgumentCall, IsPowerShellWithTheScriptAsOneArgument) {
  TempDir dir;
  FileArgumentCommand agy{"agy", false, "-p", "--sandbox", dir / "in.txt", dir / "out.txt"};
  ProgramCall call = file_argument_call(agy);
  EXPECT_EQ(call.program, "powershell.exe");
  const std::vector<std::string> expected = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                             powershell_file_argument_script(agy)};
  EXPECT_EQ(call.args, expected);
  call.program = path_to_utf8(install_fake_tool(dir / "ps", "powershell", ""));
  EXPECT_EQ(run_program(call, GENEROUS).exit_code, 0);
  EXPECT_EQ(recorded_args(dir / "ps"), expected);
}

// On Windows itself: PowerShell reads the input file into one argument.
TEST(RealWindowsPowerShell, PassesTheFileTextAsOneArgument) {
  if (dashboard::testing::running_under_wine()) {
    GTEST_SKIP() << "needs real Windows: Wine's powershell.exe is a stub that runs nothing";
  }
  TempDir dir;
  const std::string text = "첫 줄\r\n\"둘째\" | & 줄 $HOME `x`";
  write_text(dir / "in.txt", text);
  auto tool = install_fake_tool(dir / "tools", "agy", "out 답변\n");
  FileArgumentCommand agy{path_to_utf8(tool), true, "-p", "--sandbox", dir / "in.txt", dir / "out.txt"};
  CommandResult result = run_program(file_argument_call(agy), GENEROUS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(recorded_args(dir / "tools"), (std::vector<std::string>{"-p", text, "--sandbox"}));
  EXPECT_NE(read_text(dir / "out.txt").find("답변"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::platform
