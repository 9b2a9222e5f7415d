// The tests' loopback socket over POSIX sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/loopback_socket.hpp"

namespace dashboard::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

LoopbackSocket::LoopbackSocket() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A throw here means the destructor does not run, so it never sees an invalid descriptor.
  if (fd < 0) throw std::runtime_error("socket failed");
  socket_ = static_cast<std::uintptr_t>(fd);
}

LoopbackSocket::~LoopbackSocket() { ::close(static_cast<int>(socket_)); }

bool LoopbackSocket::connect(int port) {
  sockaddr_in addr = loopback(port);
  return ::connect(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool LoopbackSocket::listen_on(int port) {
  sockaddr_in addr = loopback(port);
  return ::bind(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
         ::listen(static_cast<int>(socket_), 1) == 0;
}

// After listen_on(0) this is how the port that the system picked becomes known.
int LoopbackSocket::local_port() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(static_cast<int>(socket_), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void LoopbackSocket::set_receive_buffer(int bytes) {
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void LoopbackSocket::set_timeouts(std::chrono::milliseconds timeout) {
  // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

long LoopbackSocket::send_some(const char* data, std::size_t n) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
  // would end the test process.
  return static_cast<long>(::send(static_cast<int>(socket_), data, n, MSG_NOSIGNAL));
}

long LoopbackSocket::receive_some(char* buffer, std::size_t n) {
  return static_cast<long>(::recv(static_cast<int>(socket_), buffer, n, 0));
}

int LoopbackSocket::wait_readable(std::chrono::milliseconds timeout) {
  pollfd p{static_cast<int>(socket_), POLLIN, 0};
  int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // A hang-up or socket error also makes poll return above 0, and the receive that follows then
  // reports it.
  return rc < 0 ? -1 : rc > 0 ? 1 : 0;
}

void LoopbackSocket::shutdown_send() { ::shutdown(static_cast<int>(socket_), SHUT_WR); }

}  // namespace dashboard::testing
