// SO_REUSEADDR on POSIX: a restarted server may bind its port while connections
// of the last one linger in TIME_WAIT; a port that a socket listens on stays taken.
#include <sys/socket.h>

#include "platform/listen_socket.hpp"

namespace dashboard::platform {

bool prepare_listening_socket(std::uintptr_t socket) {
  int on = 1;
  return ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

}  // namespace dashboard::platform
