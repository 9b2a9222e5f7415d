// Interrupts on POSIX: the signal handler only writes a byte into a pipe; a
// thread of its own reads it and requests the stop, which is no work for a
// signal handler. The end of standard input is a read that returns nothing.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/interrupt.hpp"

namespace dashboard::platform {
namespace {

int wake_pipe[2] = {-1, -1};
std::mutex source_mutex;  // guards `current`
std::stop_source current{std::nostopstate};

void on_signal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void relay() {
  char byte = 0;
  for (;;) {
    ssize_t n = ::read(wake_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::lock_guard<std::mutex> guard(source_mutex);
    if (current.stop_possible()) current.request_stop();
  }
}

}  // namespace

void request_stop_on_interrupt(std::stop_source source) {
  {
    std::lock_guard<std::mutex> guard(source_mutex);
    current = std::move(source);
  }
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(wake_pipe, O_CLOEXEC) != 0) return;
    std::thread(relay).detach();
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  });
}

void request_stop_when_input_ends(std::stop_source source) {
  std::thread([source]() mutable {
    char buffer[256];
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
    source.request_stop();
  }).detach();
}

}  // namespace dashboard::platform
