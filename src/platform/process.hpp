// Running commands with a time-out: one command text through the system's
// command interpreter, or one program with its arguments. What is started runs
// as a group of its own (a process group on POSIX, a Job object on Windows),
// and when the call returns no process of that group is left running: nothing
// it started outlives the call.
#pragma once

#include <chrono>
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
};

// Runs `command` through the command interpreter and waits at most `timeout`
// (a time-out of zero or below stops it at once), or until a stop is requested
// through `stop` from another thread, which ends everything the command
// started at once. The interpreter is /bin/sh -c on POSIX; on Windows it is
// %ComSpec% (else cmd.exe in the system directory) with /d /v:off (no AutoRun
// commands, no delayed expansion) and /c and the command in one more pair of
// double quotes, started without a console window. Standard
// input, output and error are the null device unless the command redirects
// them. A non-zero exit code is a result, not an error. Throws
// std::system_error when the interpreter cannot be started.
CommandResult run_shell(const std::string& command, std::chrono::duration<double> timeout,
                        std::stop_token stop = {});

// A program started directly: no interpreter parses its arguments.
struct ProgramCall {
  std::string program;            // a path, or a name that the system looks up as it starts programs
  std::vector<std::string> args;  // each reaches the program as one argument
};

// Runs `call` as run_shell runs its interpreter: the same standard streams,
// time-out, stop and group, and no console window on Windows. Throws
// std::system_error when the program cannot be started.
CommandResult run_program(const ProgramCall& call, std::chrono::duration<double> timeout, std::stop_token stop = {});

// `text` as one word of run_shell's interpreter (sh_quoted or cmd_quoted of
// quoting.hpp); plain text comes out as just the text between two double quotes.
std::string shell_quoted(std::string_view text);

// `text` as it stands when the interpreter takes it as one word without any
// expansion, otherwise shell_quoted(text).
std::string shell_word(std::string_view text);

// When the process with id `pid` started, on the system clock; nothing when no
// such process runs (on POSIX a zombie counts as ended). A process that runs
// but whose start cannot be read gives time_point::min(), started before
// anything.
std::optional<std::chrono::system_clock::time_point> process_start_time(long long pid);

namespace detail {

// When a wait of `timeout` from now ends on the steady clock: now for zero or
// below; never for a time-out of a billion seconds or more, or not a number,
// which also keeps the arithmetic from overflowing.
std::chrono::steady_clock::time_point deadline_after(std::chrono::duration<double> timeout);

}  // namespace detail

}  // namespace dashboard::platform
