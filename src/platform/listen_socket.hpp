// The one socket option of the server's listening socket that differs between
// systems: a port that another socket holds must be seen as taken. On POSIX
// that takes SO_REUSEADDR (a port left in TIME_WAIT can be bound again, one in
// use still cannot); on Windows a plain bind already behaves so, SO_REUSEADDR
// would let a second server bind a port in use and SO_EXCLUSIVEADDRUSE would
// refuse a port whose earlier connections are still in TIME_WAIT.
#pragma once

#include <cstdint>

namespace dashboard::platform {

// Sets the options on a socket that is open but not yet bound (its native
// handle). Returns false when the system refuses them.
bool prepare_listening_socket(std::uintptr_t socket);

}  // namespace dashboard::platform
