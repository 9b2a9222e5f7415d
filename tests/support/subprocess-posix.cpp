// Child processes for tests, over posix_spawn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "support/subprocess.hpp"

// Starts a child with a merged environment and its standard output on a pipe, then gathers that
// output in buffered_. The constructor does the whole start, read_lines and wait follow the child
// with time-outs, and the destructor kills a child that has not been waited for. The State record
// ties these together, above all through its reaped flag.
extern char** environ;

namespace dashboard::testing {

struct Subprocess::State {
  pid_t pid = -1;
  int out_fd = -1;
  // Once the child is reaped the system may give its id to another process, so the destructor must
  // not signal it.
  bool reaped = false;
};

Subprocess::Subprocess(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env)
    : state_(std::make_unique<State>()) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A value replaces or adds a variable, an empty optional removes it, and the rest is inherited.
  for (const auto& [k, v] : env) {
    if (v) merged[k] = *v;
    else merged.erase(k);
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // The pointers are taken after env_strings is complete, since a growing vector would move its
  // strings.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  int fds[2];
  // With close-on-exec neither end leaks into a child; the copy that dup2 makes as standard output
  // does not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The program is given as a path: posix_spawn does not search PATH.
  int rc = posix_spawn(&state_->pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's write end is closed by now; left open, it would keep read from ever reporting the
  // end of the output.
  state_->out_fd = fds[0];
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Subprocess::~Subprocess() {
  if (!state_->reaped && state_->pid > 0) {
    ::kill(state_->pid, SIGKILL);
    ::waitpid(state_->pid, nullptr, 0);
  }
  if (state_->out_fd >= 0) ::close(state_->out_fd);
}

int Subprocess::pid() const { return static_cast<int>(state_->pid); }

// The count covers the output since the start, and so does the result: after read_lines(1),
// read_lines(2) waits for one further line and returns both.
std::string Subprocess::read_lines(int lines, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto count = [&] { return static_cast<int>(std::count(buffered_.begin(), buffered_.end(), '\n')); };
  while (count() < lines) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{state_->out_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(state_->out_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
  return buffered_;
}

// Call this before wait has returned a status, while the id still belongs to the child.
void Subprocess::interrupt() { ::kill(state_->pid, SIGINT); }

std::optional<int> Subprocess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = ::waitpid(state_->pid, &status, WNOHANG);
    if (r == state_->pid) {
      state_->reaped = true;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A signal is reported as shells do: SIGINT, number 2, gives 130 and SIGKILL, number 9,
      // gives 137.
      return 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace dashboard::testing
