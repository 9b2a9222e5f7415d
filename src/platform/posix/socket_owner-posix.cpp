// Linux: the kernel's socket diagnostics (NETLINK_INET_DIAG) give the uid of
// one socket by its exact ends, or of every listener; /proc/net/tcp and tcp6,
// read whole, stand in where that interface is missing. A socket that no open
// file holds any more (TIME_WAIT, or one its program has closed) reports uid
// 0, which names nobody, so it counts as not found.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/posix/tcp_table-posix.hpp"
#include "platform/socket_owner.hpp"

namespace dashboard::platform {
namespace {

constexpr std::uint32_t ALL_STATES = ~0U;
constexpr std::uint32_t LISTEN_STATE = 1U << detail::TCP_STATE_LISTEN;
constexpr std::size_t TABLE_LIMIT = 64U << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 request;
};

void set_address(__be32* words, const TcpEndpoint& endpoint) {
  if (is_ipv4(endpoint)) {
    std::memcpy(words, endpoint.address.data() + 12, 4);
  } else {
    std::memcpy(words, endpoint.address.data(), 16);
  }
}

TcpEndpoint endpoint_of(const inet_diag_msg& message, bool source) {
  const __be32* words = source ? message.id.idiag_src : message.id.idiag_dst;
  const std::uint16_t port = ntohs(source ? message.id.idiag_sport : message.id.idiag_dport);
  TcpEndpoint endpoint;
  if (message.idiag_family == AF_INET) {
    std::array<std::uint8_t, 4> bytes;
    std::memcpy(bytes.data(), words, 4);
    return ipv4_endpoint(bytes, port);
  }
  std::memcpy(endpoint.address.data(), words, 16);
  endpoint.port = port;
  return endpoint;
}

// Sends one request and hands every socket of the answer to `visit`; false
// when the interface is missing or fails (an answer of no socket, or ENOENT
// from an exact lookup, is no failure).
template <typename Visit>
bool ask_kernel(std::uint8_t family, std::uint16_t flags, const inet_diag_sockid& id, std::uint32_t states,
                Visit visit) {
  Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_INET_DIAG));
  if (fd.get() < 0) return false;
  // The kernel answers at once; the limit only guards against a kernel that
  // keeps a dump waiting.
  timeval limit{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  DiagRequest message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | flags;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = states;
  message.request.id = id;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof message)) {
    return false;
  }
  alignas(nlmsghdr) char buffer[16384];
  for (;;) {
    ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    std::size_t left = static_cast<std::size_t>(got);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        // The exact lookup answers ENOENT for a socket that is not there.
        return h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT;
      }
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      visit(*static_cast<const inet_diag_msg*>(NLMSG_DATA(h)));
    }
    // An exact lookup's answer is one message and no end marker.
    if (!(flags & NLM_F_DUMP)) return true;
  }
}

std::optional<std::string> proc_table(const char* path) {
  try {
    return read_file(path, TABLE_LIMIT);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The owner's uid of the socket whose ends are (local, remote) exactly.
std::optional<std::uint32_t> socket_uid(const TcpEndpoint& local, const TcpEndpoint& remote) {
  inet_diag_sockid id{};
  id.idiag_sport = htons(local.port);
  id.idiag_dport = htons(remote.port);
  set_address(id.idiag_src, local);
  set_address(id.idiag_dst, remote);
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  const std::uint8_t family = is_ipv4(local) && is_ipv4(remote) ? AF_INET : AF_INET6;
  std::optional<std::uint32_t> uid;
  ask_kernel(family, 0, id, ALL_STATES, [&](const inet_diag_msg& m) {
    // The lookup may fall through to a listener on that port: only the
    // socket with exactly these ends counts.
    if (m.idiag_inode != 0 && m.idiag_state != detail::TCP_STATE_LISTEN && endpoint_of(m, true) == local &&
        endpoint_of(m, false) == remote) {
      uid = m.idiag_uid;
    }
  });
  // Not found: the peer is gone, or the kernel lacks the interface (it then
  // answers ENOENT too), which only the tables can tell apart.
  if (uid) return uid;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (std::optional<std::string> table = proc_table(path)) {
      if (auto found = detail::socket_uid_in_table(*table, local, remote)) return found;
    }
  }
  return std::nullopt;
}

std::vector<std::uint32_t> listener_uids(std::uint16_t port) {
  std::vector<std::uint32_t> uids;
  bool answered = true;
  for (std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
    answered = ask_kernel(family, NLM_F_DUMP, inet_diag_sockid{}, LISTEN_STATE, [&](const inet_diag_msg& m) {
                 const TcpEndpoint local = endpoint_of(m, true);
                 if (m.idiag_inode != 0 && local.port == port && listens_on_ipv4_loopback(local)) {
                   uids.push_back(m.idiag_uid);
                 }
               }) &&
               answered;
  }
  if (answered) return uids;
  uids.clear();
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (std::optional<std::string> table = proc_table(path)) {
      std::vector<std::uint32_t> found = detail::listener_uids_in_table(*table, port);
      uids.insert(uids.end(), found.begin(), found.end());
    }
  }
  return uids;
}

}  // namespace

SocketOwner peer_owner(const TcpEndpoint& local, const TcpEndpoint& remote) noexcept {
  try {
    std::optional<std::uint32_t> uid = socket_uid(remote, local);
    if (!uid) return SocketOwner::unknown;
    return *uid == ::geteuid() ? SocketOwner::own_user : SocketOwner::other_user;
  } catch (...) {
    return SocketOwner::unknown;
  }
}

SocketOwner port_listener_owner(std::uint16_t port) noexcept {
  try {
    std::vector<std::uint32_t> uids = listener_uids(port);
    if (uids.empty()) return SocketOwner::unknown;
    for (std::uint32_t uid : uids) {
      if (uid == ::geteuid()) return SocketOwner::own_user;
    }
    return SocketOwner::other_user;
  } catch (...) {
    return SocketOwner::unknown;
  }
}

}  // namespace dashboard::platform
