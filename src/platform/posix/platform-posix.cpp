// POSIX implementation of the platform layer: /proc/self/exe for the base
// directory, xdg-open started with an argument vector for opening files.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/posix/spawn-posix.hpp"

extern char** environ;

namespace dashboard::platform {

std::filesystem::path app_base_dir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

bool open_with_default_app(const std::string& path_or_url) {
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(path_or_url.c_str()), nullptr};
  // The opened application may outlive this process: it must not keep the
  // server's listening socket or any connection open.
  detail::SpawnFileActions actions;
  detail::null_standard_streams(actions);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return false;
  // Reap the opener in the background so that no zombie stays; nobody waits for it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string file_url(const std::filesystem::path& absolute_path) { return "file://" + path_to_utf8(absolute_path); }

// Terminals here take UTF-8 as it is.
std::optional<std::string> from_console_code_page(std::string_view) { return std::nullopt; }

void use_utf8_console() {}
void restore_console() {}
// A terminal always belongs to whoever started the program.
void wait_for_key_if_console_is_own() {}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + std::max(argc, 0));
}

}  // namespace dashboard::platform

namespace dashboard::platform {

void set_thread_name(const char* name) { ::pthread_setname_np(::pthread_self(), name); }

unsigned processors_available() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

namespace {

volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

}  // namespace

void bound_allocator_memory(std::size_t arenas) {
#if defined(__GLIBC__)
  // A fixed threshold also stops glibc from raising it after the first large
  // block is freed, which is what lets the arenas keep such blocks.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Shared arenas reuse what one render freed for the next; one for each render
  // that may run at once keeps them from queueing on the allocator's locks,
  // and no more arenas than that each keep a render's worth.
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<std::size_t>(1, arenas)));
  // Below 2 MiB at the top of an arena, freed memory stays for the next
  // request instead of going back to the system at every free: each status
  // poll frees about a megabyte of SQLite's page cache, and handing that back
  // costs a TLB shoot-down on every processor and the page faults to get it
  // again. release_allocator_memory gives the rest back once a thread idles.
  ::mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
}

void release_allocator_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void ignore_file_size_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

void wait_for_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  while (!interrupted) {
    ::sleep(3600);  // returns early when the signal arrives
  }
}

}  // namespace dashboard::platform
