// The command runner on POSIX: /bin/sh -c (or a program with its arguments)
// started by posix_spawn in a process group of its own, with the standard
// streams on /dev/null and no other descriptor of this process inherited. The
// group is killed while its leader is still unreaped, so the group id cannot
// yet belong to an unrelated process. A companion is spawned the same way but
// reads a pipe of ours, and is left to end itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_argument.hpp"
#include "platform/posix/spawn-posix.hpp"
#include "platform/process.hpp"
#include "platform/quoting.hpp"

extern char** environ;

namespace dashboard::platform {
namespace {

using Clock = std::chrono::steady_clock;
using detail::null_standard_streams;
using detail::SpawnAttributes;
using detail::SpawnFileActions;

constexpr std::chrono::milliseconds LONGEST_POLL{20};

// Own process group; an empty signal mask and default dispositions for the
// signals a server or a nohup start may have left ignored (ignoring survives exec).
void isolate(SpawnAttributes& attr) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t reset;
  sigemptyset(&reset);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGXFSZ}) sigaddset(&reset, sig);
  ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  ::posix_spawnattr_setpgroup(attr.get(), 0);
  ::posix_spawnattr_setsigmask(attr.get(), &none);
  ::posix_spawnattr_setsigdefault(attr.get(), &reset);
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The started interpreter, the leader of its process group, until it is
// reaped. Whatever path leaves run_shell, the destructor kills the group and
// reaps the leader if that has not happened yet.
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  ~ChildGroup() {
    if (pid_ > 0) {
      kill_group();
      reap();
    }
  }
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;

  // True once the leader has ended. It is left unreaped (a zombie), which
  // keeps its pid, the group id, from being handed out again.
  bool leader_ended() const {
    siginfo_t info{};
    for (;;) {
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid != 0;
      if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for a started command");
    }
  }

  // Kills every process still in the group: the leader, and whatever it
  // started in the background or left behind.
  void kill_group() const { ::kill(-pid_, SIGKILL); }

  // Returns the leader's wait status (-1 when it cannot be had).
  int reap() {
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

void start_in(SpawnFileActions& actions, const std::filesystem::path& dir) {
  if (dir.empty()) return;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  int rc = ::posix_spawn_file_actions_addchdir_np(actions.get(), dir.c_str());
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start a command in " + dir.string());
#else
  throw std::system_error(ENOSYS, std::generic_category(), "cannot start a command in " + dir.string());
#endif
}

// Starts `argv` (`program` looked up on PATH when `search` is set) and waits
// for it as run_shell promises.
CommandResult run_spawned(const char* program, bool search, std::vector<char*> argv,
                          std::chrono::duration<double> timeout, std::stop_token stop, const RunOptions& options) {
  SpawnFileActions actions;
  null_standard_streams(actions);
  start_in(actions, options.working_dir);
  SpawnAttributes attr;
  isolate(attr);
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = search ? ::posix_spawnp(&pid, program, actions.get(), attr.get(), argv.data(), environ)
                  : ::posix_spawn(&pid, program, actions.get(), attr.get(), argv.data(), environ);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), std::string("cannot start ") + program);

  ChildGroup child(pid);
  const Clock::time_point deadline = detail::deadline_after(timeout);
  const std::chrono::milliseconds longest_pause = options.watched_files.empty() ? LONGEST_POLL : WATCH_INTERVAL;
  std::chrono::milliseconds pause{1};
  for (;;) {
    // Before the leader's end: a flood is one even when it has just ended.
    if (detail::wrote_too_much(options)) {
      child.kill_group();
      CommandResult result{exit_code_of(child.reap())};
      result.wrote_too_much = true;
      return result;
    }
    if (child.leader_ended()) {
      child.kill_group();
      return CommandResult{exit_code_of(child.reap()), false};
    }
    if (stop.stop_requested()) {
      child.kill_group();
      return CommandResult{exit_code_of(child.reap()), false, true};
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      child.kill_group();
      return CommandResult{exit_code_of(child.reap()), true};
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, longest_pause);
  }
}

}  // namespace

CommandResult run_shell(const std::string& command, std::chrono::duration<double> timeout, std::stop_token stop,
                        const RunOptions& options) {
  char sh[] = "sh";
  char dash_c[] = "-c";
  return run_spawned("/bin/sh", false, {sh, dash_c, const_cast<char*>(command.c_str())}, timeout, std::move(stop),
                     options);
}

CommandResult run_program(const ProgramCall& call, std::chrono::duration<double> timeout, std::stop_token stop,
                          const RunOptions& options) {
  std::vector<char*> argv{const_cast<char*>(call.program.c_str())};
  for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
  return run_spawned(call.program.c_str(), true, std::move(argv), timeout, std::move(stop), options);
}

namespace detail {

std::uintmax_t size_now(const std::filesystem::path& path) noexcept {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<std::uintmax_t>(info.st_size);
}

}  // namespace detail

bool start_program(const ProgramCall& call) {
  std::vector<std::string> words{call.program};
  words.insert(words.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  SpawnFileActions actions;
  null_standard_streams(actions);
  SpawnAttributes attr;
  isolate(attr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, call.program.c_str(), actions.get(), attr.get(), argv.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

ProgramCall file_argument_call(const FileArgumentCommand& command) {
  return ProgramCall{"/bin/sh", {"-c", sh_file_argument_command(command)}};
}

// Linux takes no single argument longer than 32 pages (MAX_ARG_STRLEN), its
// terminating NUL included.
bool file_argument_fits(const FileArgumentCommand&, std::string_view text) {
  constexpr std::size_t ARGUMENT_LIMIT = 32 * 4096;
  return text.size() + 1 <= ARGUMENT_LIMIT;
}

struct Companion::State {
  pid_t pid = -1;
  int input = -1;  // the pipe's write end, close-on-exec: no other child gets it
  std::optional<int> exit_code;
};

Companion::Companion(const ProgramCall& call) : state_(std::make_unique<State>()) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
  SpawnFileActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), fds[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
  SpawnAttributes attr;
  isolate(attr);
  std::vector<char*> argv{const_cast<char*>(call.program.c_str())};
  for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&state_->pid, call.program.c_str(), actions.get(), attr.get(), argv.data(), environ);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    throw std::system_error(rc, std::generic_category(), "cannot start " + call.program);
  }
  state_->input = fds[1];
}

Companion::~Companion() {
  close_input();
  // Reaped if it has ended; otherwise this process's end leaves it to init.
  wait_for(std::chrono::milliseconds(0));
}

void Companion::close_input() {
  if (state_->input >= 0) ::close(state_->input);
  state_->input = -1;
}

std::optional<int> Companion::wait_for(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::chrono::milliseconds pause{1};
  while (!state_->exit_code) {
    int status = 0;
    pid_t r = ::waitpid(state_->pid, &status, WNOHANG);
    if (r == state_->pid) {
      state_->exit_code = exit_code_of(status);
      break;
    }
    if (r < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, LONGEST_POLL * 5);
  }
  return state_->exit_code;
}

std::string shell_quoted(std::string_view text) { return sh_quoted(text); }

std::string shell_word(std::string_view text) { return sh_word(text); }

namespace {

// The kernel's boot time in seconds since the epoch ("btime" of /proc/stat),
// or nothing where there is no /proc.
std::optional<long long> boot_time() {
  std::ifstream in("/proc/stat");
  for (std::string key; in >> key;) {
    if (key == "btime") {
      long long seconds = 0;
      if (in >> seconds) return seconds;
      return std::nullopt;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

}  // namespace

long long current_process_id() { return static_cast<long long>(::getpid()); }

std::optional<std::chrono::system_clock::time_point> process_start_time(long long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) {
    // Without /proc only whether the process runs can be asked.
    bool runs = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return runs ? std::optional(std::chrono::system_clock::time_point::min()) : std::nullopt;
  }
  std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The command name in parentheses may hold blanks and parentheses itself.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;
  if (state.empty()) return std::nullopt;
  if (state == "Z" || state == "X") return std::nullopt;
  // Fields 4 to 21 come before the start time (field 22), in clock ticks since boot.
  std::string skipped;
  for (int field = 4; field <= 21; ++field) fields >> skipped;
  unsigned long long ticks = 0;
  std::optional<long long> boot = boot_time();
  long per_second = ::sysconf(_SC_CLK_TCK);
  if (!(fields >> ticks) || !boot || per_second <= 0) return std::chrono::system_clock::time_point::min();
  auto since_boot = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(ticks) / static_cast<double>(per_second)));
  return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) + since_boot;
}

}  // namespace dashboard::platform
