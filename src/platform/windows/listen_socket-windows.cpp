// No option at all. Microsoft's table of bind outcomes ("Using SO_REUSEADDR
// and SO_EXCLUSIVEADDRUSE") gives a plain bind, with no option on either
// socket, as failing with WSAEADDRINUSE while another socket is bound to the
// port, and a plain bind is not held up by connections of an earlier socket
// that wait out TIME_WAIT. SO_EXCLUSIVEADDRUSE is: a socket with it cannot
// bind a port while connections accepted on an earlier listener of that port
// are still in TIME_WAIT, and since this server closes first after every
// response, a restart within minutes of a page load would fail. SO_REUSEADDR
// would let a second server bind a port in use.
#include <winsock2.h>

#include "platform/listen_socket.hpp"

namespace dashboard::platform {

bool prepare_listening_socket(std::uintptr_t) { return true; }

}  // namespace dashboard::platform
