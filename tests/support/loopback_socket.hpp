// A TCP socket on 127.0.0.1 for tests, over the system's own calls (POSIX
// sockets or Winsock), kept apart from the server's code so that the tests see
// the bytes exactly as a browser would.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dashboard::testing {

class LoopbackSocket {
 public:
  // Throws std::runtime_error when no socket can be had.
  LoopbackSocket();
  ~LoopbackSocket();
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  bool connect(int port);
  // Binds 127.0.0.1:port (0: a free port the system picks) and listens.
  bool listen_on(int port);
  int local_port() const;

  void set_receive_buffer(int bytes);
  // Bounds every later send and receive.
  void set_timeouts(std::chrono::milliseconds timeout);

  // The bytes sent or received; 0 or less once the peer has closed or on failure.
  long send_some(const char* data, std::size_t n);
  long receive_some(char* buffer, std::size_t n);
  // 1 when there is something to receive (or the peer closed), 0 on time-out, -1 on failure.
  int wait_readable(std::chrono::milliseconds timeout);
  void shutdown_send();

 private:
  std::uintptr_t socket_;
};

}  // namespace dashboard::testing
