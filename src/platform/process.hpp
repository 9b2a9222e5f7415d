// Running one command text through the system's command interpreter, with a
// time-out. The command runs in a process group of its own, and when the call
// returns no process of that group is left running: nothing it started outlives
// the call.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace dashboard::platform {

struct CommandResult {
  int exit_code = 0;       // the interpreter's exit code; 128 + n when signal n ended it
  bool timed_out = false;  // the time-out passed and the command was killed; exit_code is then meaningless
  bool stopped = false;    // a stop was requested and the command was killed; exit_code is then meaningless
};

// Runs `command` through the command interpreter (/bin/sh -c here) and waits
// at most `timeout` (a time-out of zero or below stops it at once), or until a
// stop is requested through `stop` from another thread, which ends everything
// the command started at once. Standard input, output and error are the null
// device unless the command redirects them. A non-zero exit code is a result,
// not an error. Throws std::system_error when the interpreter cannot be
// started.
CommandResult run_shell(const std::string& command, std::chrono::duration<double> timeout,
                        std::stop_token stop = {});

// `text` as one word of the command interpreter, in double quotes, with every
// character that the interpreter would still expand inside them escaped; plain
// text comes out as just the text between two double quotes.
std::string shell_quoted(std::string_view text);

// `text` as it stands when the interpreter takes it as one word without any
// expansion, otherwise shell_quoted(text).
std::string shell_word(std::string_view text);

}  // namespace dashboard::platform
