// The kernel's text tables of TCP sockets, /proc/net/tcp and /proc/net/tcp6:
// one row per socket with its two ends, its state, its owner's uid and its
// inode. Parsing is pure, so the rows can be checked against fixed text; a
// line that is not a whole row is skipped, never guessed at.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/socket_owner.hpp"

namespace dashboard::platform::detail {

// The kernel's TCP state numbers that matter here.
inline constexpr int TCP_STATE_LISTEN = 10;

struct TcpTableRow {
  TcpEndpoint local;
  TcpEndpoint remote;
  int state = 0;
  std::uint32_t uid = 0;
  // 0 when no open file holds the socket (TIME_WAIT, or closed by its
  // program and waiting out its end): such a row's uid names nobody.
  std::uint64_t inode = 0;
};

// One row of either table; nothing for the heading or any line that is not a
// complete row. The addresses are the kernel's 32-bit words as this machine
// stores them, printed in hexadecimal, so they are read back the same way.
std::optional<TcpTableRow> parse_tcp_table_row(std::string_view line);

// The uid of the live socket whose local end is `local` and remote end is
// `remote`, from a table's whole text; nothing when no such row is there.
std::optional<std::uint32_t> socket_uid_in_table(std::string_view table, const TcpEndpoint& local,
                                                 const TcpEndpoint& remote);

// The uids of the live sockets in a table that listen on `port` at 127.0.0.1
// or at every address (IPv4 or IPv6).
std::vector<std::uint32_t> listener_uids_in_table(std::string_view table, std::uint16_t port);

}  // namespace dashboard::platform::detail
