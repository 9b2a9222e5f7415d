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

// Wine gives an owning process only for some sockets of its own processes,
// and none for those of Linux programs: a live connection of ours may then be
// one without an owner, and our listener one whose owner cannot be told.
bool own_as_reported(SocketOwner owner, SocketOwner what_wine_may_give) {
  return owner == SocketOwner::own_user || (testing::running_under_wine() && owner == what_wine_may_give);
}

TEST(SocketOwner, OwnSocketsAreThisUsersAndAbsentOnesNobodys) {
  testing::LoopbackSocket listener;
  ASSERT_TRUE(listener.listen_on(0));
  testing::LoopbackSocket client;
  ASSERT_TRUE(client.connect(listener.local_port()));
  const TcpEndpoint server_end = loopback(listener.local_port());
  const TcpEndpoint client_end = loopback(client.local_port());

  EXPECT_TRUE(own_as_reported(peer_owner(server_end, client_end), SocketOwner::not_reported))
      << "the far end of a connection to our listener";
  EXPECT_EQ(peer_owner(server_end, loopback(client.local_port() == 65535 ? 1 : client.local_port() + 1)),
            SocketOwner::unknown)
      << "a peer no socket has";
  EXPECT_TRUE(own_as_reported(port_listener_owner(static_cast<std::uint16_t>(listener.local_port())),
                              SocketOwner::unknown));

  int gone_port = 0;
  {
    testing::LoopbackSocket gone;
    ASSERT_TRUE(gone.connect(listener.local_port()));
    gone_port = gone.local_port();
  }
  EXPECT_EQ(peer_owner(server_end, loopback(gone_port)), SocketOwner::unknown) << "a peer that has closed its socket";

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
