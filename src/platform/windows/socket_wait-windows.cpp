// WSAPoll on one socket; Winsock has no signals to restart after.
#include <winsock2.h>

#include <algorithm>
#include <system_error>

#include "platform/socket_wait.hpp"
#include "platform/windows/error-windows.hpp"

namespace dashboard::platform {

// Waits for one socket to become readable or writable and returns false on time-out; true also
// covers an error or hang-up, which WSAPoll reports unasked.
bool wait_socket(std::uintptr_t socket, SocketEvent event, std::chrono::milliseconds timeout) {
  WSAPOLLFD entry{};
  entry.fd = static_cast<SOCKET>(socket);
  entry.events = event == SocketEvent::readable ? POLLRDNORM : POLLWRNORM;
  // WSAPoll waits without end on a negative timeout, so -5 becomes 0, an immediate check.
  const long long ms = std::clamp<long long>(timeout.count(), 0, 1 << 30);
  int n = ::WSAPoll(&entry, 1, static_cast<INT>(ms));
  if (n > 0) return true;
  if (n == 0) return false;
  throw detail::win32_error(static_cast<unsigned long>(::WSAGetLastError()), "cannot wait for a socket");
}

}  // namespace dashboard::platform
