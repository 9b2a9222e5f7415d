// The byte stream one request arrives on. The request handler reads and writes
// through it only, so the same parsing and routing run on a socket, in tests and
// under a fuzzer.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/socket_owner.hpp"

namespace dashboard::server {

class Connection {
 public:
  virtual ~Connection() = default;
  // Reads up to `n` bytes; returns 0 when the peer has closed the stream.
  // Throws when the read fails or times out.
  virtual std::size_t read_some(char* buffer, std::size_t n) = 0;
  // Writes all of `head`, then all of `body`, as one stream; the two are kept
  // apart so that a large body goes out from where it lies, without a copy.
  // Throws on failure or time-out.
  virtual void write_all(std::string_view head, std::string_view body) = 0;
  // Whose program holds the other end, as the system records it: asked once
  // per request, after its head has arrived. Never throws.
  virtual platform::SocketOwner peer_owner() = 0;
};

}  // namespace dashboard::server
