// The kernel's TCP tables as text: rows of /proc/net/tcp and tcp6 as this
// machine prints them (each address word is its native 32-bit value, so the
// rows below are the ones a little-endian machine prints), and the lookups
// of one connection's peer and of a port's listeners over whole tables.
#include "platform/posix/tcp_table-posix.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace dashboard::platform::detail {
namespace {

// Serves twice: as the first line of the table built below, and as a line the row parser must
// refuse, since it begins with a column name where a row has its slot number and colon.
const char* const HEADING =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode";

TcpEndpoint v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  return ipv4_endpoint({a, b, c, d}, port);
}

// The sixteen bytes are stored as given, in network order, with no swapping by word as in the
// table's text.
TcpEndpoint v6(std::array<std::uint8_t, 16> address, std::uint16_t port) { return TcpEndpoint{address, port}; }

// In a row this address ends in 01000000, not 00000001: the last four bytes 00 00 00 01, read as
// one little-endian word, give 0x01000000.
const std::array<std::uint8_t, 16> IPV6_LOOPBACK{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const std::array<std::uint8_t, 16> IPV6_ANY{};

// Every test that reads address words derives from this fixture, so the byte order check stands in
// one place.
class TcpTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (std::endian::native != std::endian::little) {
      GTEST_SKIP() << "the rows are written as a little-endian machine prints them";
    }
  }
};

TEST_F(TcpTable, ReadEndsStateUidAndInode) {
  static const struct {
    const char* name;
    const char* line;
    // The last case expects a v4 endpoint from a row with 32-digit addresses: its words FFFF0000
    // 0100007F are the bytes 00 00 FF FF 7F 00 00 01, the mapped form of 127.0.0.1. Both tables
    // must give equal endpoints for one address, or a lookup by IPv4 address would miss such
    // sockets.
    TcpTableRow expected;
  } cases[] = {
      {"IPv4 listener",
       "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 41234 1 "
       "0000000000000000 100 0 0 10 0",
       {v4(127, 0, 0, 1, 8787), v4(0, 0, 0, 0, 0), TCP_STATE_LISTEN, 1000, 41234}},
      {"IPv4 connection of nobody",
       "  12: 0100007F:D431 0100007F:2253 01 00000000:00000000 00:00000000 00000000 65534        0 9876543 1",
       {v4(127, 0, 0, 1, 54321), v4(127, 0, 0, 1, 8787), 1, 65534, 9876543}},
      {"IPv4 in TIME_WAIT, held by no file",
       "   3: 0100007F:D431 0100007F:2253 06 00000000:00000000 03:00000F9A 00000000     0        0 0 3 "
       "0000000000000000",
       {v4(127, 0, 0, 1, 54321), v4(127, 0, 0, 1, 8787), 6, 0, 0}},
      {"another address of the loopback net, lower-case hex",
       "   1: 0a00007f:1f90 0200a8c0:c350 01 00000000:00000000 00:00000000 00000000  1000        0 77 1",
       {v4(127, 0, 0, 10, 8080), v4(192, 168, 0, 2, 50000), 1, 1000, 77}},
      {"IPv6 loopback",
       "   0: 00000000000000000000000001000000:2253 00000000000000000000000001000000:D431 01 "
       "00000000:00000000 00:00000000 00000000  1000        0 555 1 0000000000000000 20 4 30 10 -1",
       {v6(IPV6_LOOPBACK, 8787), v6(IPV6_LOOPBACK, 54321), 1, 1000, 555}},
      {"IPv6 listener on every address",
       "   1: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
       "00000000:00000000 00:00000000 00000000     0        0 20 1",
       {v6(IPV6_ANY, 8080), v6(IPV6_ANY, 0), TCP_STATE_LISTEN, 0, 20}},
      {"IPv4 through an IPv6 socket",
       "   2: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:2253 01 "
       "00000000:00000000 00:00000000 00000000 65534        0 31337 1",
       {v4(127, 0, 0, 1, 54321), v4(127, 0, 0, 1, 8787), 1, 65534, 31337}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TcpTableRow> row = parse_tcp_table_row(c.line);
    // Must be an ASSERT: the lines below dereference the row, which is undefined when it is empty.
    // The first row that fails to parse therefore ends the whole test.
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->local, c.expected.local);
    EXPECT_EQ(row->remote, c.expected.remote);
    EXPECT_EQ(row->state, c.expected.state);
    EXPECT_EQ(row->uid, c.expected.uid);
    EXPECT_EQ(row->inode, c.expected.inode);
  }
}

// A bad line must give an empty result rather than a row with guessed fields. The uid 4294967296
// is 2^32, one past the largest 32-bit value; cut to 32 bits it would become 0, which is root.
TEST_F(TcpTable, LinesThatAreNoWholeRowAreSkipped) {
  static const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"the heading", HEADING},
      {"an empty line", ""},
      {"blanks", "    \t "},
      {"cut after the uid", "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000"},
      {"no slot number", "0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000  0 7 1"},
      {"an address of seven digits", "   0: 100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 7"},
      {"an address that is no hex", "   0: 0100007G:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 7"},
      {"a port of five digits", "   0: 0100007F:12253 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 7"},
      {"no port", "   0: 0100007F 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 7"},
      {"ends of two families",
       "   0: 0100007F:2253 00000000000000000000000000000000:0000 0A 0:0 00:00000000 0 1000 0 7"},
      {"a negative uid", "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 -1 0 7"},
      {"a uid past 32 bits", "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 4294967296 0 7"},
      {"an inode that is no number", "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 x7"},
      {"a state of three digits", "   0: 0100007F:2253 00000000:0000 00A 00000000:00000000 00:00000000 0 1000 0 7"},
      {"bytes that are not text", "   0: \xff\xfe:2253 00000000:0000 0A 00000000:00000000 00:00000000 0 1000 0 7"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_tcp_table_row(c.line).has_value()) << c.name;
}

// One table as the kernel writes it: a heading, then the server's listener,
// its side of a connection, the peer's side, a peer that has gone and a
// listener of another user's on every address of a second port.
std::string table() {
  return std::string(HEADING) +
         "\n"
         "   0: 0100007F:2253 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1\n"
         "   1: 0100007F:2253 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 101 1\n"
         "   2: 0100007F:D431 0100007F:2253 01 00000000:00000000 00:00000000 00000000 65534        0 102 1\n"
         "   3: 0100007F:D432 0100007F:2253 06 00000000:00000000 03:00000F9A 00000000     0        0 0 3\n"
         "   4: 00000000:2254 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 103 1\n"
         "   5: 0200007F:2255 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 104 1\n"
         "   6: 0100007F:2256 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 0 1\n";
}

// The first endpoint is matched against a row's local end and the second against its remote end,
// so their order chooses whose uid comes back.
TEST_F(TcpTable, TheSocketOfExactlyThoseEndsGivesItsUid) {
  const std::string t = table();
  const TcpEndpoint server = v4(127, 0, 0, 1, 8787);
  EXPECT_EQ(socket_uid_in_table(t, v4(127, 0, 0, 1, 54321), server), 65534u) << "the peer's side";
  // The same two ends swapped find slot 1 instead of slot 2. Uid 0 is a real answer here, because
  // the row has an inode.
  EXPECT_EQ(socket_uid_in_table(t, server, v4(127, 0, 0, 1, 54321)), 0u) << "the server's side";
  // Slot 3 matches both ends, but its inode is 0, so the uid 0 it shows must not be taken for
  // root's.
  EXPECT_FALSE(socket_uid_in_table(t, v4(127, 0, 0, 1, 54322), server)) << "gone: its uid 0 names nobody";
  EXPECT_FALSE(socket_uid_in_table(t, v4(127, 0, 0, 1, 54323), server)) << "no such row";
  // Slot 0 has exactly these two ends, so only its listening state can rule it out.
  EXPECT_FALSE(socket_uid_in_table(t, server, v4(0, 0, 0, 0, 0))) << "a listener is no connection's end";
}

// Slot 1 also has local port 8787 and uid 0, so counting connections as well would give {0, 0} for
// the first case instead of {0}.
TEST_F(TcpTable, ListenersOnLoopbackOrEveryAddressCount) {
  const std::string t = table();
  static const struct {
    std::uint16_t port;
    // An empty list means no listener that counts, which differs from {0}, a listener of root's.
    std::vector<std::uint32_t> uids;
  } cases[] = {
      {8787, {0}},     // on 127.0.0.1
      {8788, {1000}},  // on every address
      {8789, {}},      // on 127.0.0.2 only, which 127.0.0.1 does not reach
      {8790, {}},      // held by no file
      {54321, {}},     // a connection's end, not a listener
  };
  for (const auto& c : cases) EXPECT_EQ(listener_uids_in_table(t, c.port), c.uids) << c.port;
}

}  // namespace
}  // namespace dashboard::platform::detail
