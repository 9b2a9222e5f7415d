// The table lookup behind peer_owner on Windows, which peer_owner itself
// skips under Wine; apart, so that a test can make the calls there too.
#pragma once

#include "platform/socket_owner.hpp"

namespace dashboard::platform::detail {

// The owner of the far end of the connection (local, remote) as the system's
// TCP tables and the owning process's token give it. Never throws.
SocketOwner peer_owner_in_tables(const TcpEndpoint& local, const TcpEndpoint& remote) noexcept;

}  // namespace dashboard::platform::detail
