// Waiting for one socket with a time-out, so that a connection can be read and
// written with deadlines on its own thread, costing no descriptor beyond the
// socket itself.
#pragma once

#include <chrono>
#include <cstdint>

namespace dashboard::platform {

enum class SocketEvent { readable, writable };

// Waits until the socket (its native handle) is ready for `event`, has failed
// or been closed by the peer, or `timeout` has passed. Returns false on
// time-out. Throws std::system_error when the wait itself fails.
bool wait_socket(std::uintptr_t socket, SocketEvent event, std::chrono::milliseconds timeout);

}  // namespace dashboard::platform
