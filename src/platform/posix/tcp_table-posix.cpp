// A row reads "sl: local remote st tx:rx tr:when retrnsmt uid timeout inode
// ...", the ends as ADDRESS:PORT in hexadecimal: the address as 32-bit words
// (one for IPv4, four for IPv6), each the value the kernel loaded from the
// address's bytes, so storing it back gives the bytes in network order on any
// machine; the port as a number.
#include "platform/posix/tcp_table-posix.hpp"

#include <charconv>
#include <cstring>

namespace dashboard::platform::detail {
namespace {

// Splits at runs of blanks and tabs, so the padding between columns yields no empty fields. The
// views point into the caller's text and hold only as long as it does.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\n') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
    // The inner loops stop at a line break without passing it, so without this exit the outer loop
    // would never move on.
    if (i < line.size() && line[i] == '\n') break;
  }
  return fields;
}

// Takes the text only as a whole: from_chars stops at the first character that does not fit, so
// "12x" is refused by the end check, and a value too large for Number by the error code.
template <typename Number>
std::optional<Number> number_of(std::string_view text, int base) {
  Number value{};
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "0100007F:2253" or its 32-digit IPv6 form.
std::optional<TcpEndpoint> endpoint_of(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view address = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  // These length and digit checks are what allow the unchecked dereferences below: eight hex
  // digits always fit 32 bits, and four fit 16.
  if ((address.size() != 8 && address.size() != 32) || !is_hex(address) || port.size() != 4 || !is_hex(port)) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t word = 0; word < address.size() / 8; ++word) {
    std::uint32_t value = *number_of<std::uint32_t>(address.substr(word * 8, 8), 16);
    // Copies the value in this machine's byte order: "0100007F" on a little-endian machine becomes
    // 7F 00 00 01, which is 127.0.0.1. The port is not swapped: "2253" is simply 8787.
    std::memcpy(bytes.data() + word * 4, &value, 4);
  }
  const std::uint16_t port_number = *number_of<std::uint16_t>(port, 16);
  if (address.size() == 8) return ipv4_endpoint({bytes[0], bytes[1], bytes[2], bytes[3]}, port_number);
  return TcpEndpoint{bytes, port_number};
}

template <typename Visit>
void for_each_live_row(std::string_view table, Visit visit) {
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    // A last row without a line break still counts; start then passes the table's size and ends
    // the loop.
    if (end == std::string_view::npos) end = table.size();
    if (std::optional<TcpTableRow> row = parse_tcp_table_row(table.substr(start, end - start));
        row && row->inode != 0) {
      visit(*row);
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<TcpTableRow> parse_tcp_table_row(std::string_view line) {
  std::vector<std::string_view> f = fields_of(line);
  if (f.size() < 10) return std::nullopt;
  // The row number must end in a colon, which turns away the heading, whose first field is a bare
  // "sl".
  if (f[0].size() < 2 || f[0].back() != ':' || !number_of<unsigned>(f[0].substr(0, f[0].size() - 1), 10)) {
    return std::nullopt;
  }
  std::optional<TcpEndpoint> local = endpoint_of(f[1]);
  std::optional<TcpEndpoint> remote = endpoint_of(f[2]);
  // The state is hexadecimal, so "0A" gives 10, the value of TCP_STATE_LISTEN.
  std::optional<int> state = f[3].size() == 2 ? number_of<int>(f[3], 16) : std::nullopt;
  std::optional<std::uint32_t> uid = number_of<std::uint32_t>(f[7], 10);
  std::optional<std::uint64_t> inode = number_of<std::uint64_t>(f[9], 10);
  // Ends of different lengths would mix an IPv4 with an IPv6 address, so such a row is refused
  // too.
  if (!local || !remote || f[1].size() != f[2].size() || !state || !uid || !inode) {
    return std::nullopt;
  }
  return TcpTableRow{*local, *remote, *state, *uid, *inode};
}

std::optional<std::uint32_t> socket_uid_in_table(std::string_view table, const TcpEndpoint& local,
                                                 const TcpEndpoint& remote) {
  std::optional<std::uint32_t> uid;
  for_each_live_row(table, [&](const TcpTableRow& row) {
    // The walk cannot be stopped early, so the test of uid keeps the first match.
    if (!uid && row.state != TCP_STATE_LISTEN && row.local == local && row.remote == remote) uid = row.uid;
  });
  return uid;
}

std::vector<std::uint32_t> listener_uids_in_table(std::string_view table, std::uint16_t port) {
  std::vector<std::uint32_t> uids;
  for_each_live_row(table, [&](const TcpTableRow& row) {
    // A uid appears once for each matching row, in table order, so duplicates are possible.
    if (row.state == TCP_STATE_LISTEN && row.local.port == port && listens_on_ipv4_loopback(row.local)) {
      uids.push_back(row.uid);
    }
  });
  return uids;
}

}  // namespace dashboard::platform::detail
