// The one socket option of the server's listening socket that differs between
// systems: a port that another socket holds must be seen as taken. On POSIX
// that takes SO_REUSEADDR (a port left in TIME_WAIT can be bound again, one in
// use still cannot); on Windows SO_REUSEADDR would let a second server bind a
// port in use, so SO_EXCLUSIVEADDRUSE is set instead.
#pragma once

#include <cstdint>

namespace dashboard::platform {

// Sets the options on a socket that is open but not yet bound (its native
// handle). Returns false when the system refuses them.
bool prepare_listening_socket(std::uintptr_t socket);

}  // namespace dashboard::platform
