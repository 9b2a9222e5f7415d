// The tests' loopback socket over Winsock, started once for the process.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/loopback_socket.hpp"

namespace dashboard::testing {
namespace {

// Wraps one IPv4 TCP socket of Winsock, which has to be started before the first socket is
// created; the constructor sees to that. The function-local static runs WSAStartup once, even with
// several threads, and remembers the outcome, so after a failure later constructors throw as well.
// The handle is kept as a uintptr_t, so that the header needs no Winsock types, and as_socket
// turns it back for the calls.
void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

SOCKET as_socket(std::uintptr_t s) { return static_cast<SOCKET>(s); }

}  // namespace

LoopbackSocket::LoopbackSocket() {
  start_winsock();
  // The handle is not inheritable. Subprocess starts its children with handle inheritance on, and
  // a child holding a copy would keep the connection open after this object has closed it.
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  socket_ = static_cast<std::uintptr_t>(s);
}

LoopbackSocket::~LoopbackSocket() { ::closesocket(as_socket(socket_)); }

bool LoopbackSocket::connect(int port) {
  sockaddr_in addr = loopback(port);
  return ::connect(as_socket(socket_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool LoopbackSocket::listen_on(int port) {
  sockaddr_in addr = loopback(port);
  return ::bind(as_socket(socket_), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
         ::listen(as_socket(socket_), 1) == 0;
}

// The port is 0 until the socket is bound or connected; after listen_on(0) it is the one the
// system chose.
int LoopbackSocket::local_port() const {
  sockaddr_in addr{};
  int len = sizeof addr;
  ::getsockname(as_socket(socket_), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void LoopbackSocket::set_receive_buffer(int bytes) {
  ::setsockopt(as_socket(socket_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void LoopbackSocket::set_timeouts(std::chrono::milliseconds timeout) {
  // Winsock takes these time-outs as a DWORD of milliseconds, where POSIX takes a timeval.
  DWORD ms = static_cast<DWORD>(timeout.count());
  ::setsockopt(as_socket(socket_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  ::setsockopt(as_socket(socket_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

long LoopbackSocket::send_some(const char* data, std::size_t n) {
  return ::send(as_socket(socket_), data, static_cast<int>(n), 0);
}

long LoopbackSocket::receive_some(char* buffer, std::size_t n) {
  return ::recv(as_socket(socket_), buffer, static_cast<int>(n), 0);
}

int LoopbackSocket::wait_readable(std::chrono::milliseconds timeout) {
  WSAPOLLFD p{};
  p.fd = as_socket(socket_);
  p.events = POLLRDNORM;
  int rc = ::WSAPoll(&p, 1, static_cast<INT>(timeout.count()));
  // A hang-up or error counts as 1 too, so the caller learns of it from the next receive.
  return rc < 0 ? -1 : rc > 0 ? 1 : 0;
}

void LoopbackSocket::shutdown_send() { ::shutdown(as_socket(socket_), SD_SEND); }

}  // namespace dashboard::testing
