// The TCP table lookup behind a connection's owner on Windows, made under Wine
// too, where the server skips it: our own connection's far end is ours, or
// listed without its process (Wine names one only for some of its own
// processes' sockets); a peer no socket has, and one that has closed its
// socket, have no owner.
#include "platform/windows/socket_owner-windows.hpp"

#include <gtest/gtest.h>

#include "support/loopback_socket.hpp"
#include "support/wine.hpp"

namespace dashboard::platform::detail {
namespace {

TcpEndpoint loopback(int port) { return ipv4_endpoint({127, 0, 0, 1}, static_cast<std::uint16_t>(port)); }

TEST(SocketOwnerTables, FindTheFarEndOfAConnectionAndNothingForAGoneOne) {
  testing::LoopbackSocket listener;
  ASSERT_TRUE(listener.listen_on(0));
  testing::LoopbackSocket client;
  ASSERT_TRUE(client.connect(listener.local_port()));
  const TcpEndpoint server_end = loopback(listener.local_port());

  const SocketOwner own = peer_owner_in_tables(server_end, loopback(client.local_port()));
  if (testing::running_under_wine()) {
    EXPECT_TRUE(own == SocketOwner::own_user || own == SocketOwner::not_reported) << static_cast<int>(own);
  } else {
    EXPECT_EQ(own, SocketOwner::own_user);
  }
  EXPECT_EQ(peer_owner_in_tables(server_end, loopback(client.local_port() == 65535 ? 1 : client.local_port() + 1)),
            SocketOwner::unknown)
      << "a peer no socket has";

  int gone_port = 0;
  {
    testing::LoopbackSocket gone;
    ASSERT_TRUE(gone.connect(listener.local_port()));
    gone_port = gone.local_port();
  }
  EXPECT_EQ(peer_owner_in_tables(server_end, loopback(gone_port)), SocketOwner::unknown)
      << "a peer that has closed its socket";
}

}  // namespace
}  // namespace dashboard::platform::detail
