// Whose program holds a TCP socket on this computer: the other end of a
// loopback connection, or the listener on a port. The answer comes from the
// system's own record of the socket (its owner's uid on Linux, the owning
// process's token user on Windows), never from anything the peer sends.
#pragma once

#include <array>
#include <cstdint>

namespace dashboard::platform {

enum class SocketOwner {
  own_user,      // the user this process runs as
  other_user,    // another user of this computer
  unknown,       // no live socket was found, or the system would not say whose it is
  not_reported,  // the system names no owning process for a live connection (Wine; see the Windows file)
};

// A TCP endpoint; the address in IPv6 form, an IPv4 address as ::ffff:a.b.c.d.
struct TcpEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const TcpEndpoint&) const = default;
};

// True iff the address is an IPv4 one in its IPv6 form.
bool is_ipv4(const TcpEndpoint& endpoint);

// True iff a socket listening at `endpoint`'s address takes connections to
// 127.0.0.1: that address itself, or every address of IPv4 or of IPv6.
bool listens_on_ipv4_loopback(const TcpEndpoint& endpoint);

// The endpoint of an IPv4 address, given as its four bytes, and a port.
TcpEndpoint ipv4_endpoint(std::array<std::uint8_t, 4> address, std::uint16_t port);

// The owner of the socket at the far end of a connection whose own ends are
// `local` and `remote`: the socket whose local end is `remote` and whose remote
// end is `local`. Never throws.
SocketOwner peer_owner(const TcpEndpoint& local, const TcpEndpoint& remote) noexcept;

// The owner of what listens on `port` at 127.0.0.1 or at every address: own
// when one such listener is this user's, other when one is another user's and
// none this user's, unknown when none is found whose owner can be told.
// Never throws.
SocketOwner port_listener_owner(std::uint16_t port) noexcept;

}  // namespace dashboard::platform
