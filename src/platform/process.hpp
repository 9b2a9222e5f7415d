// Running commands with a time-out: one command text through the system's
// command interpreter, or one program with its arguments. What is started runs
// as a group of its own (a process group on POSIX, a Job object on Windows),
// and when the call returns no process of that group is left running: nothing
// it started outlives the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::platform {

struct CommandResult {
  int exit_code = 0;       // the exit code; on POSIX 128 + n when signal n ended it
  bool timed_out = false;  // the time-out passed and the command was killed; exit_code is then meaningless
  bool stopped = false;    // a stop was requested and the command was killed; exit_code is then meaningless
  // The watched files passed their cap and the command was killed; exit_code is then meaningless.
  bool wrote_too_much = false;
};

// Where a command runs, and how much it may write.
struct RunOptions {
  // The working directory of what is started; empty: this process's own.
  std::filesystem::path working_dir;
  // Files the command writes through its own redirections. Once their sizes
  // together pass `max_written_bytes`, looked at every WATCH_INTERVAL, the
  // command is ended with everything it started, whether it is still running
  // or has just ended: a tool that writes without end fills no disk.
  std::vector<std::filesystem::path> watched_files;
  std::uintmax_t max_written_bytes = 0;
};

// How often the watched files are looked at.
inline constexpr std::chrono::milliseconds WATCH_INTERVAL{10};

// Runs `command` through the command interpreter and waits at most `timeout`
// (a time-out of zero or below stops it at once), or until a stop is requested
// through `stop` from another thread, which ends everything the command
// started at once. The interpreter is /bin/sh -c on POSIX; on Windows it is
// %ComSpec% (else cmd.exe in the system directory) with /d /v:off (no AutoRun
// commands, no delayed expansion) and /c and the command in one more pair of
// double quotes, started without a console window. Standard
// input, output and error are the null device unless the command redirects
// them. A non-zero exit code is a result, not an error. Throws
// std::system_error when the interpreter cannot be started (or cannot be
// started in `options.working_dir`).
CommandResult run_shell(const std::string& command, std::chrono::duration<double> timeout,
                        std::stop_token stop = {}, const RunOptions& options = {});

// A program started directly: no interpreter parses its arguments.
struct ProgramCall {
  std::string program;            // a path, or a name that the system looks up as it starts programs
  std::vector<std::string> args;  // each reaches the program as one argument
};

// Runs `call` as run_shell runs its interpreter: the same standard streams,
// time-out, stop, options and group, and no console window on Windows. Throws
// std::system_error when the program cannot be started.
CommandResult run_program(const ProgramCall& call, std::chrono::duration<double> timeout, std::stop_token stop = {},
                          const RunOptions& options = {});

// A program started to run beside this one for as long as this one runs: its
// standard input is a pipe whose write end only this process holds, so it
// reads the end of its input once this process ends in any way (a closed
// window, a kill, a crash) and can finish what it does and end itself
// (request_stop_when_input_ends of interrupt.hpp). It is never ended from
// here. Its output goes to the null device, it inherits no other descriptor
// or handle, and on Windows it has no console window. Unlike run_program's
// commands it is in no group or job that would end with this process.
class Companion {
 public:
  // Starts `call` (`program` a path; each argument reaches it as one).
  // Throws std::system_error when it cannot be started.
  explicit Companion(const ProgramCall& call);
  // Closes its input, if that has not happened yet, and lets it go without
  // waiting for it.
  ~Companion();
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

  // Closes its input now, as this process's end would.
  void close_input();
  // Its exit code once it has ended (on POSIX 128 + n when signal n ended
  // it), waiting at most `timeout`; nothing while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Starts `call` and returns at once: the program runs on its own, in a group
// of its own (an interrupt of this process's console does not reach it), with
// the null device for its standard streams, and may outlive this process; it
// is not waited for (on POSIX it is reaped in the background). Returns false
// when it could not be started.
bool start_program(const ProgramCall& call);

// `text` as one word of run_shell's interpreter (sh_quoted or cmd_quoted of
// quoting.hpp); plain text comes out as just the text between two double quotes.
std::string shell_quoted(std::string_view text);

// `text` as it stands when the interpreter takes it as one word without any
// expansion, otherwise shell_quoted(text).
std::string shell_word(std::string_view text);

// The id of this process, as process_start_time takes it.
long long current_process_id();

// When the process with id `pid` started, on the system clock; nothing when no
// such process runs (on POSIX a zombie counts as ended). A process that runs
// but whose start cannot be read gives time_point::min(), started before
// anything.
std::optional<std::chrono::system_clock::time_point> process_start_time(long long pid);

// Whether the process with id `pid`, which last changed something at
// `changed`, has ended since: no such process runs, or the one that runs
// started after `changed` (the id has been handed out again; coarse start
// times of a second or two are allowed for).
bool ended_since(long long pid, std::filesystem::file_time_type changed);

namespace detail {

// When a wait of `timeout` from now ends on the steady clock: now for zero or
// below; never for a time-out of a billion seconds or more, or not a number,
// which also keeps the arithmetic from overflowing.
std::chrono::steady_clock::time_point deadline_after(std::chrono::duration<double> timeout);

// Whether the watched files of `options` together hold more than its cap; a
// missing file counts as empty. Never throws.
bool wrote_too_much(const RunOptions& options) noexcept;

// The size of `path` as it is being written (0 when it cannot be had). Per
// system: on Windows the directory entry of a file another process holds open
// lags behind its data, so the file itself is asked.
std::uintmax_t size_now(const std::filesystem::path& path) noexcept;

}  // namespace detail

}  // namespace dashboard::platform
