// The endpoint helpers that are the same on every system: addresses are kept
// in IPv6 form, so an IPv4 peer seen through an IPv6 socket compares equal to
// the same peer seen through an IPv4 one.
#include "platform/socket_owner.hpp"

#include <algorithm>

namespace dashboard::platform {
namespace {

constexpr std::array<std::uint8_t, 12> IPV4_PREFIX{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

bool is_ipv4(const TcpEndpoint& endpoint) {
  return std::equal(IPV4_PREFIX.begin(), IPV4_PREFIX.end(), endpoint.address.begin());
}

bool listens_on_ipv4_loopback(const TcpEndpoint& endpoint) {
  const auto& a = endpoint.address;
  if (std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0; })) return true;  // ::
  if (!is_ipv4(endpoint)) return false;
  const bool any = a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] == 0;
  const bool loopback = a[12] == 127 && a[13] == 0 && a[14] == 0 && a[15] == 1;
  return any || loopback;
}

TcpEndpoint ipv4_endpoint(std::array<std::uint8_t, 4> address, std::uint16_t port) {
  TcpEndpoint endpoint;
  std::copy(IPV4_PREFIX.begin(), IPV4_PREFIX.end(), endpoint.address.begin());
  std::copy(address.begin(), address.end(), endpoint.address.begin() + 12);
  endpoint.port = port;
  return endpoint;
}

}  // namespace dashboard::platform
