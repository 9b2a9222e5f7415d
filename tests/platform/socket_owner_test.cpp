// Whose sockets these are, asked of the system for sockets this test holds:
// its own connection's far end and its own listener are this user's; a port
// where nothing listens and a peer that is gone have no owner. Another user's
// sockets take a second account, which the server's tests run as on Linux.
#include "platform/socket_owner.hpp"

#include <gtest/gtest.h>

#include "support/loopback_socket.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

const std::array<std::uint8_t, 16> IPV6_LOOPBACK{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TcpEndpoint loopback(int port) { return ipv4_endpoint({127, 0, 0, 1}, static_cast<std::uint16_t>(port)); }

TEST(TcpEndpoints, WhichAddressesListenersTakeLoopbackOn) {
  static const struct {
    TcpEndpoint endpoint;
    bool ipv4;
    bool loopback_listener;
  } cases[] = {
      {loopback(1), true, true},
      {ipv4_endpoint({0, 0, 0, 0}, 1), true, true},
      {ipv4_endpoint({127, 0, 0, 2}, 1), true, false},
      {ipv4_endpoint({10, 0, 0, 1}, 1), true, false},
      {TcpEndpoint{{}, 1}, false, true},
      {TcpEndpoint{IPV6_LOOPBACK, 1}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_ipv4(c.endpoint), c.ipv4) << int(c.endpoint.address[15]);
    EXPECT_EQ(listens_on_ipv4_loopback(c.endpoint), c.loopback_listener) << int(c.endpoint.address[15]);
  }
}

// Under Wine, which names no owning process for a Linux program's connection,
// a connection's owner is not looked up but not reported (the table lookup's
// own test is socket_owner_windows_test.cpp); Wine's listener table may also
// name none for our own listener.
SocketOwner peer_as_reported(SocketOwner owner) {
  return testing::running_under_wine() ? SocketOwner::not_reported : owner;
}

bool own_listener(SocketOwner owner) {
  return owner == SocketOwner::own_user || (testing::running_under_wine() && owner == SocketOwner::unknown);
}

TEST(SocketOwner, OwnSocketsAreThisUsersAndAbsentOnesNobodys) {
  testing::LoopbackSocket listener;
  ASSERT_TRUE(listener.listen_on(0));
  testing::LoopbackSocket client;
  ASSERT_TRUE(client.connect(listener.local_port()));
  const TcpEndpoint server_end = loopback(listener.local_port());
  const TcpEndpoint client_end = loopback(client.local_port());

  EXPECT_EQ(peer_owner(server_end, client_end), peer_as_reported(SocketOwner::own_user))
      << "the far end of a connection to our listener";
  EXPECT_EQ(peer_owner(server_end, loopback(client.local_port() == 65535 ? 1 : client.local_port() + 1)),
            peer_as_reported(SocketOwner::unknown))
      << "a peer no socket has";
  EXPECT_TRUE(own_listener(port_listener_owner(static_cast<std::uint16_t>(listener.local_port()))));

  int gone_port = 0;
  {
    testing::LoopbackSocket gone;
    ASSERT_TRUE(gone.connect(listener.local_port()));
    gone_port = gone.local_port();
  }
  EXPECT_EQ(peer_owner(server_end, loopback(gone_port)), peer_as_reported(SocketOwner::unknown))
      << "a peer that has closed its socket";

  int closed_port = 0;
  {
    testing::LoopbackSocket closed;
    ASSERT_TRUE(closed.listen_on(0));
    closed_port = closed.local_port();
  }
  EXPECT_EQ(port_listener_owner(static_cast<std::uint16_t>(closed_port)), SocketOwner::unknown) << "nothing listens";
}

}  // namespace
}  // namespace dashboard::platform
