// SO_EXCLUSIVEADDRUSE: no other socket can bind the port while ours holds it,
// and ours cannot bind one that another socket holds, so a taken port is seen
// as taken. SO_REUSEADDR is never set here: on Windows it would let a second
// server bind a port in use.
#include <winsock2.h>

#include "platform/listen_socket.hpp"

namespace dashboard::platform {

bool prepare_listening_socket(std::uintptr_t socket) {
  BOOL on = TRUE;
  return ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                      sizeof on) == 0;
}

}  // namespace dashboard::platform
