// Runs one of the project's programs as a child process for a test: with a
// chosen environment, its standard output captured through a pipe, and an
// interrupt and waiting with time-outs.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dashboard::testing {

class Subprocess {
 public:
  // Starts `argv` with the current environment plus `env` (a value of nullopt
  // removes the variable).
  Subprocess(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env);
  ~Subprocess();  // kills the child if it still runs
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // Reads standard output until it holds `lines` line breaks or the time runs out.
  std::string read_lines(int lines, std::chrono::milliseconds timeout);
  // What the user's Ctrl+C does: SIGINT on POSIX; on Windows the console's
  // break event, the one that reaches a child in a process group of its own.
  void interrupt();
  // The exit status, or nothing when the child still runs after `timeout`.
  // On POSIX a child ended by a signal gives 128 + the signal number.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // The child's process id.
  int pid() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string buffered_;
};

}  // namespace dashboard::testing
