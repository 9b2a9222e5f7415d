// The command runner: exit codes, redirection, the null standard streams, the
// time-out that kills the whole process group, and that nothing is left behind
// (no zombie of ours, no process of the group still running).
#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

using dashboard::testing::process_gone;
using dashboard::testing::read_text;
using dashboard::testing::TempDir;
using dashboard::testing::write_text;
using namespace std::chrono_literals;

// Runs real shell commands and judges them by what they leave behind: the fields of the result,
// files in a temporary directory, and processes that must be gone. A command that starts a
// background process writes its id to a file, from which read_pid gets the id for process_gone to
// look for. This constant is the time limit wherever the limit itself is not under test. Sleeps of
// 30 seconds stand against bounds of a few seconds, so a process that is waited for instead of
// killed fails the test. The checks for leftover children need a test process that has no other
// children.
constexpr std::chrono::duration<double> GENEROUS = 10s;

// stol stops at the newline echo writes and throws on an empty file, so some callers first assert
// that there is text.
pid_t read_pid(const std::filesystem::path& file) { return static_cast<pid_t>(std::stol(read_text(file))); }

// waitpid gives 0 for a child still running and an id for a zombie; only with no child at all does
// it give -1 with ECHILD. Both kinds of leftover therefore fail here.
void expect_no_child_left() {
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A shell ended by a signal counts as 128 plus the signal's number: 137 for KILL, 143 for TERM.
// The 127 is the shell's own code for a command it cannot find.
TEST(RunShell, ReturnsTheExitCode) {
  struct {
    const char* command;
    int expected;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"false", 1},
      {"kill -9 $$", 128 + 9},
      {"kill -TERM $$", 128 + 15},
      {"no-such-command-for-this-test", 127},
  };
  for (const auto& c : cases) {
    CommandResult result = run_shell(c.command, GENEROUS);
    EXPECT_FALSE(result.timed_out) << c.command;
    EXPECT_EQ(result.exit_code, c.expected) << c.command;
  }
  expect_no_child_left();
}

TEST(RunShell, FollowsTheCommandsFileRedirection) {
  TempDir dir;
  write_text(dir / "in.txt", "첫 줄\n\"둘째\" | & 줄\n");
  std::string in = shell_quoted((dir / "in.txt").string());
  std::string out = shell_quoted((dir / "out.txt").string());
  // Redirections apply from left to right: the last echo sends its output to the stderr the shell
  // was started with, and only then is stderr moved to the file. So "err" never reaches out.txt,
  // and the file holds just what cat copied.
  CommandResult result = run_shell("cat < " + in + " > " + out + " 2>&1; echo err >&2 2>> " + out, GENEROUS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), "첫 줄\n\"둘째\" | & 줄\n");

  run_shell("ls /no/such/path > " + out + " 2>&1", GENEROUS);
  EXPECT_NE(read_text(dir / "out.txt").find("/no/such/path"), std::string::npos);
}

TEST(RunShell, StandardInputIsTheNullDeviceUnlessRedirected) {
  TempDir dir;
  auto started = std::chrono::steady_clock::now();
  // With the null device cat meets the end of its input at once. An inherited terminal or open
  // pipe could keep it reading until the time limit.
  CommandResult result = run_shell("cat > " + shell_quoted((dir / "out.txt").string()), GENEROUS);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(RunShell, DoesNotPassOnOtherDescriptors) {
  TempDir dir;
  write_text(dir / "held", "x");
  int fd = ::open((dir / "held").c_str(), O_RDONLY);  // deliberately without O_CLOEXEC
  // Descriptors 0 to 2 are the standard streams, which the command has in any case, so only a
  // number from 3 up can prove anything.
  ASSERT_GE(fd, 3);
  std::string out = shell_quoted((dir / "out.txt").string());
  run_shell("if [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then echo open > " + out + "; else echo closed > " +
                out + "; fi",
            GENEROUS);
  ::close(fd);
  EXPECT_EQ(read_text(dir / "out.txt"), "closed\n");
}

// A signal ignored through an empty trap stays ignored in the programs that shell starts, so the
// sleeps ignore TERM, HUP and INT too, and only KILL can end them.
TEST(RunShell, TimeOutKillsTheWholeGroupAndReapsTheShell) {
  TempDir dir;
  std::string pids = shell_quoted((dir / "grandchild").string());
  // A grandchild two shells deep that ignores the polite signals.
  std::string command =
      "sh -c 'trap \"\" TERM HUP INT; sleep 30 & echo $! > " + pids + "; wait' & trap '' TERM HUP INT; sleep 30";
  auto started = std::chrono::steady_clock::now();
  CommandResult result = run_shell(command, 300ms);
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(result.timed_out);
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 5s);
  // The id must have been written within the 300 ms before the kill; without it the next check
  // would have nothing to look for.
  ASSERT_FALSE(read_text(dir / "grandchild").empty());
  // The grandchild is no child of this process, so waitpid cannot report on it; it is looked up by
  // id, with time for whichever process reaps it.
  EXPECT_TRUE(process_gone(read_pid(dir / "grandchild"), 2000ms));
  expect_no_child_left();
}

TEST(RunShell, ProcessesLeftBehindByAFinishedCommandAreKilled) {
  TempDir dir;
  std::string pid_file = shell_quoted((dir / "child").string());
  auto started = std::chrono::steady_clock::now();
  // The shell exits at once while its sleep stays in the group. The result must carry the shell's
  // own 4, not a code that comes from killing the rest.
  CommandResult result = run_shell("sleep 30 & echo $! > " + pid_file + "; exit 4", GENEROUS);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(process_gone(read_pid(dir / "child"), 2000ms));
  expect_no_child_left();
}

TEST(RunShell, ATimeOutOfZeroOrBelowStopsAtOnce) {
  for (double seconds : {0.0, -1.0}) {
    auto started = std::chrono::steady_clock::now();
    CommandResult result = run_shell("sleep 30", std::chrono::duration<double>(seconds));
    EXPECT_TRUE(result.timed_out) << seconds;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << seconds;
  }
  expect_no_child_left();
}

TEST(RunShell, ATimeOutStopsOnlyItsOwnCommand) {
  TempDir dir;
  std::string out = shell_quoted((dir / "out.txt").string());
  CommandResult slow;
  std::thread other([&] { slow = run_shell("sleep 0.6; echo done > " + out, GENEROUS); });
  // Ends after about 0.1 s, while the other command still sleeps until 0.6 s, so a kill that
  // reached too far would lose the "done".
  CommandResult stopped = run_shell("sleep 30", 100ms);
  // The other thread writes slow, so it may be read only after the join.
  other.join();
  EXPECT_TRUE(stopped.timed_out);
  EXPECT_FALSE(slow.timed_out);
  EXPECT_EQ(slow.exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), "done\n");
}

TEST(RunShell, AStopFromAnotherThreadEndsTheWholeGroupAtOnce) {
  TempDir dir;
  std::string pid_file = shell_quoted((dir / "grandchild").string());
  std::stop_source stop;
  std::thread stopper([&] {
    // Gives the grandchild time to write its id before the stop.
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  auto started = std::chrono::steady_clock::now();
  CommandResult result = run_shell("sh -c 'sleep 30 & echo $! > " + pid_file + "; wait'", GENEROUS, stop.get_token());
  auto elapsed = std::chrono::steady_clock::now() - started;
  // Joined before the first ASSERT: its early return would destroy a thread still joinable, which
  // terminates the program.
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.timed_out);
  EXPECT_LT(elapsed, 5s);
  ASSERT_FALSE(read_text(dir / "grandchild").empty());
  EXPECT_TRUE(process_gone(read_pid(dir / "grandchild"), 2000ms));
  expect_no_child_left();
}

TEST(RunShell, RunsInTheWorkingDirectoryGiven) {
  TempDir dir;
  std::filesystem::create_directory(dir / "work");
  RunOptions options;
  options.working_dir = dir / "work";
  const std::string out = shell_quoted((dir / "out.txt").string());
  // pwd -P prints the path with symbolic links resolved, so the expected path is resolved too, in
  // case the temporary directory lies behind a link.
  const std::string expected = std::filesystem::canonical(dir / "work").string() + "\n";
  EXPECT_EQ(run_shell("pwd -P > " + out, GENEROUS, {}, options).exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), expected);
  // Removed so that the second run cannot pass on the first one's output.
  std::filesystem::remove(dir / "out.txt");
  EXPECT_EQ(run_program(ProgramCall{"sh", {"-c", "pwd -P > " + out}}, GENEROUS, {}, options).exit_code, 0);
  EXPECT_EQ(read_text(dir / "out.txt"), expected);

  options.working_dir = dir / "missing";
  // A directory that does not exist is an exception, not an exit code, and even then no child may
  // remain.
  EXPECT_THROW(run_shell("true", GENEROUS, {}, options), std::system_error);
  expect_no_child_left();
}

// The watched files together, looked at while the command runs and once more
// when it ends: past the cap the command is ended at once, with everything it
// started, and says so.
TEST(RunShell, EndsACommandWhoseWatchedFilesPassTheirCap) {
  // The cap is on the sum: 1,500,000 bytes in A and as many in B make 3,000,000 and pass it,
  // though each file alone is below. A alone stays under and keeps its exit code 3, and the
  // 3,000,000 bytes in C do not count.
  constexpr std::uintmax_t CAP = 2'000'000;
  struct {
    const char* command;  // A and B are watched, C is not; P gets a background process's id
    bool too_much;
    int exit_code;
  } cases[] = {
      {"yes > A & echo $! > P; wait", true, 0},
      {"yes > B", true, 0},
      {"head -c 1500000 /dev/zero > A; head -c 1500000 /dev/zero > B; exit 3", true, 0},
      {"head -c 1500000 /dev/zero > A; exit 3", false, 3},
      {"head -c 3000000 /dev/zero > C", false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunOptions options;
    options.working_dir = dir.path();
    options.watched_files = {dir / "A", dir / "B"};
    options.max_written_bytes = CAP;
    auto started = std::chrono::steady_clock::now();
    CommandResult result = run_shell(c.command, GENEROUS, {}, options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.command;
    EXPECT_EQ(result.wrote_too_much, c.too_much) << c.command;
    EXPECT_FALSE(result.timed_out) << c.command;
    // A command ended for its output has no exit code of its own to compare, so the 0 in those
    // rows is not checked.
    if (!c.too_much) {
      EXPECT_EQ(result.exit_code, c.exit_code) << c.command;
    }
    for (const char* name : {"A", "B"}) {
      // Files are looked at from time to time, so a fast writer gets past the cap before it is
      // ended. The margin bounds how far.
      EXPECT_LT(detail::size_now(dir / name), CAP + 64'000'000) << c.command;
    }
    // Only the first case writes P; its background writer must end along with the shell that waits
    // for it.
    if (std::filesystem::exists(dir / "P")) {
      EXPECT_TRUE(process_gone(read_pid(dir / "P"), 2000ms)) << c.command;
    }
  }
  expect_no_child_left();
}

// Every text must reach the program exactly as one argument, whatever the
// shell would otherwise make of it.
TEST(ShellQuoting, EveryTextArrivesAsOneUnchangedArgument) {
  TempDir dir;
  const char* cases[] = {
      "plain",
      "",
      "two words",
      "\"",
      "'",
      "$HOME",
      "${PATH}",
      "`id`",
      "$(touch pwned)",
      "\\",
      "back\\\"slash",
      ";|&<>(){}*?[]~#!",
      "line\nbreak",
      "한국어 ‘인용’ “큰따옴표”",
      "a=b",
      "-n",
  };
  std::string out = shell_quoted((dir / "out.txt").string());
  for (const char* text : cases) {
    for (const std::string& word : {shell_quoted(text), shell_word(text)}) {
      // printf '%s' adds no newline, so the file must equal the text byte for byte. The cd makes a
      // substitution that did run leave its "pwned" file where the last check looks.
      CommandResult result =
          run_shell("cd " + shell_quoted(dir.path().string()) + " && printf '%s' " + word + " > " + out, GENEROUS);
      EXPECT_EQ(result.exit_code, 0) << word;
      EXPECT_EQ(read_text(dir / "out.txt"), text) << word;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

// Only words with nothing special in them stay bare. An empty word needs quotes or it would
// vanish, a leading ~ would be expanded, and FOO=1 would be an assignment. Inside the quotes each
// backslash is doubled.
TEST(ShellQuoting, PlainWordsStayAsTheyAre) {
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"claude", "claude"},
      {"/usr/local/bin/codex", "/usr/local/bin/codex"},
      {"agy-1.2_beta+x", "agy-1.2_beta+x"},
      {"my tool", "\"my tool\""},
      {"", "\"\""},
      {"~/bin/claude", "\"~/bin/claude\""},
      {"FOO=1", "\"FOO=1\""},
      {"C:\\tools\\codex.cmd", "\"C:\\\\tools\\\\codex.cmd\""},
      {"x;rm -rf ~", "\"x;rm -rf ~\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_word(c.text), c.expected) << c.text;
  // shell_quoted adds quotes even where shell_word would leave the text bare.
  EXPECT_EQ(shell_quoted("/tmp/papyrn-chat-in-Ab12Cd/in.txt"), "\"/tmp/papyrn-chat-in-Ab12Cd/in.txt\"");
}

TEST(ShellQuoting, AQuotedFirstWordIsRunAsAProgramNotAnAssignment) {
  CommandResult result = run_shell(shell_word("FOO=1"), GENEROUS);
  // Taken as an assignment the line would succeed with 0; 127 shows that the shell looked for a
  // program of that name.
  EXPECT_EQ(result.exit_code, 127);
}

// A program started to run on its own: its arguments arrive one by one, it is
// in a process group of its own (a Ctrl+C of ours does not reach it), it is
// reaped once it ends, and a missing program is a false, not an error.
TEST(StartProgram, RunsOnItsOwnWithItsArgumentsAndIsReaped) {
  TempDir dir;
  const auto out = dir / "out";
  // After the script, "sh" becomes $0, the text with the blank and the semicolon $1, and the
  // output path $2. The script writes one line: argument, process group and process id, parted by
  // bars.
  ASSERT_TRUE(start_program({"/bin/sh",
                             {"-c", "echo \"$1|$(ps -o pgid= -p $$ | tr -d ' ')|$$\" > \"$2\"", "sh",
                              "a b; $(echo no)", out.string()}}));
  std::string line;
  // Up to 200 looks 20 ms apart, about 4 s. Waiting for the newline keeps a half-written line from
  // being parsed.
  for (int i = 0; i < 200 && line.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    line = read_text(out);
  }
  ASSERT_NE(line.find('\n'), std::string::npos) << "the program did not run";
  const std::string argument = line.substr(0, line.find('|'));
  EXPECT_EQ(argument, "a b; $(echo no)");
  const std::string rest = line.substr(line.find('|') + 1);
  // For a line ending in |4242|4242 the rest is "4242|4242": the group stands before the bar, the
  // id after it.
  const pid_t group = static_cast<pid_t>(std::stol(rest.substr(0, rest.find('|'))));
  const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(rest.find('|') + 1)));
  // A process whose group id equals its own id leads that group.
  EXPECT_EQ(group, pid) << "a group of its own";
  EXPECT_NE(group, ::getpgrp());
  EXPECT_TRUE(process_gone(pid, 5s)) << "reaped, no zombie left";
  EXPECT_FALSE(start_program({(dir / "no-such-program").string(), {}}));
}

}  // namespace
}  // namespace dashboard::platform
