// poll() on one descriptor, restarted after a signal with the time that is left.
#include <poll.h>

#include <cerrno>
#include <system_error>

#include "platform/socket_wait.hpp"

namespace dashboard::platform {

// Fixes one deadline on the steady clock, then loops until poll() reports an event, the time runs
// out or an error other than EINTR is thrown.
bool wait_socket(std::uintptr_t socket, SocketEvent event, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  struct pollfd entry {};
  entry.fd = static_cast<int>(socket);
  entry.events = event == SocketEvent::readable ? POLLIN : POLLOUT;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A negative time-out would make poll() wait forever; zero still checks once.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    int n = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    // POLLERR and POLLHUP count here too, so true does not promise a successful read or write.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for a socket");
  }
}

}  // namespace dashboard::platform
