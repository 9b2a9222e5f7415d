// A child's peak resident set as GNU time reports it. Not our own wait4: a
// child that posix_spawn starts shares this process's memory until its exec,
// and Linux carries the larger of that and the program's own into the child's
// ru_maxrss, so a test process that holds the hostile files it wrote would
// raise every figure to its own size. time forks the program from its own
// small process and reads the program's figure alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/peak_memory.hpp"

extern char** environ;

namespace dashboard::testing {

namespace {

constexpr const char* GNU_TIME = "/usr/bin/time";

}  // namespace

bool can_measure_peaks() { return ::access(GNU_TIME, X_OK) == 0; }

PeakRun run_for_peak(const std::vector<std::string>& argv) {
  char figure_template[] = "/tmp/papyrn-peak-XXXXXX";
  int figure_fd = ::mkstemp(figure_template);
  if (figure_fd < 0) throw std::runtime_error("cannot make a temporary file");
  ::close(figure_fd);
  const std::string figure_file = figure_template;
  std::vector<std::string> copy{GNU_TIME, "-q", "-f", "%M", "-o", figure_file};
  copy.insert(copy.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& s : copy) args.push_back(s.data());
  args.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  PeakRun run;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  struct rusage usage {};
  pid_t waited;
  do {
    waited = ::wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  // time exits with the program's code, or 128 + the signal that ended it.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream figure(figure_file);
  std::uint64_t kilobytes = 0;
  figure >> kilobytes;
  ::unlink(figure_file.c_str());
  run.peak_bytes = kilobytes * 1024;
  return run;
}

}  // namespace dashboard::testing
