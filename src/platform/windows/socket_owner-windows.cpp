// Windows: the system's TCP tables with owning process ids
// (GetExtendedTcpTable, IPv4 and IPv6), then that process's token user
// against ours. A process whose token cannot be opened (a sandboxed browser
// process such as WebView2's network service) counts as ours when it runs in
// our session. Windows gives owning process 0 only for sockets no process
// holds (TIME_WAIT); Wine gives 0 also for live ones, always for a Linux
// program's (the only kind another user's can be there) and for some of its
// own processes'. Its tables also take 10 to 30 ms a call, all calls of all
// programs queued through one service of its own, so under Wine a
// connection's owner is not looked up but taken as not reported.
#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/socket_owner.hpp"
#include "platform/windows/handle-windows.hpp"
#include "platform/windows/socket_owner-windows.hpp"
#include "platform/windows/system_function-windows.hpp"

namespace dashboard::platform {
namespace {

struct TableRow {
  TcpEndpoint local;
  TcpEndpoint remote;
  DWORD state = 0;
  DWORD pid = 0;
};

std::uint16_t port_of(DWORD network_order) { return ntohs(static_cast<u_short>(network_order & 0xffff)); }

TcpEndpoint ipv4_of(DWORD network_order_address, DWORD port) {
  std::array<std::uint8_t, 4> bytes;
  std::memcpy(bytes.data(), &network_order_address, 4);
  return ipv4_endpoint(bytes, port_of(port));
}

TcpEndpoint ipv6_of(const UCHAR* address, DWORD port) {
  TcpEndpoint endpoint;
  std::memcpy(endpoint.address.data(), address, 16);
  endpoint.port = port_of(port);
  return endpoint;
}

// The whole table of one address family; empty when the system refuses it.
std::vector<char> table_bytes(ULONG family, TCP_TABLE_CLASS table_class) {
  std::vector<char> buffer(16384);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, table_class, 0);
    if (result == NO_ERROR) return buffer;
    if (result != ERROR_INSUFFICIENT_BUFFER) return {};
    // The table may grow between the two calls.
    buffer.resize(size + size / 4 + 1024);
  }
  return {};
}

// The rows of one address family's table.
std::vector<TableRow> tcp_rows(ULONG family, TCP_TABLE_CLASS table_class) {
  std::vector<TableRow> rows;
  std::vector<char> bytes = table_bytes(family, table_class);
  if (bytes.empty()) return rows;
  if (family == AF_INET) {
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& r = table->table[i];
      rows.push_back({ipv4_of(r.dwLocalAddr, r.dwLocalPort), ipv4_of(r.dwRemoteAddr, r.dwRemotePort), r.dwState,
                      r.dwOwningPid});
    }
  } else {
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& r = table->table[i];
      rows.push_back({ipv6_of(r.ucLocalAddr, r.dwLocalPort), ipv6_of(r.ucRemoteAddr, r.dwRemotePort), r.dwState,
                      r.dwOwningPid});
    }
  }
  return rows;
}

bool under_wine() {
  static const bool wine = detail::system_function<const char* (*)()>(L"ntdll.dll", "wine_get_version") != nullptr;
  return wine;
}

// The token user's SID of a process, or nothing when its token cannot be read.
std::optional<std::vector<BYTE>> token_user(HANDLE process) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
  detail::UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::nullopt;
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  const DWORD length = ::GetLengthSid(user->User.Sid);
  const auto* sid = static_cast<const BYTE*>(user->User.Sid);
  return std::vector<BYTE>(sid, sid + length);
}

const std::optional<std::vector<BYTE>>& own_user_sid() {
  static const std::optional<std::vector<BYTE>> sid = token_user(::GetCurrentProcess());
  return sid;
}

// A process this user may not even query counts as another user's: a
// process's default access list comes from its creator's token, which grants
// its user full access. (One of this user's started as administrator may be
// taken so too: its peers are refused, and as a listener it only sends a
// start of ours on to the next port.)
SocketOwner owner_of_process(DWORD pid) {
  if (pid == ::GetCurrentProcessId()) return SocketOwner::own_user;
  const std::optional<std::vector<BYTE>>& ours = own_user_sid();
  detail::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  const bool refused = !process && ::GetLastError() == ERROR_ACCESS_DENIED;
  if (process && ours) {
    if (std::optional<std::vector<BYTE>> theirs = token_user(process.get())) {
      return ::EqualSid(const_cast<BYTE*>(theirs->data()), const_cast<BYTE*>(ours->data()))
                 ? SocketOwner::own_user
                 : SocketOwner::other_user;
    }
  }
  DWORD their_session = 0;
  DWORD our_session = 0;
  if (::ProcessIdToSessionId(pid, &their_session) && ::ProcessIdToSessionId(::GetCurrentProcessId(), &our_session)) {
    return their_session == our_session ? SocketOwner::own_user : SocketOwner::other_user;
  }
  return refused ? SocketOwner::other_user : SocketOwner::unknown;
}

}  // namespace

namespace detail {

SocketOwner peer_owner_in_tables(const TcpEndpoint& local, const TcpEndpoint& remote) noexcept {
  try {
    // The peer's own family first: a browser connects to 127.0.0.1 from an
    // IPv4 socket, and the other table need not be read then.
    const ULONG first = is_ipv4(remote) ? AF_INET : AF_INET6;
    for (ULONG family : {first, first == AF_INET ? ULONG{AF_INET6} : ULONG{AF_INET}}) {
      for (const TableRow& row : tcp_rows(family, TCP_TABLE_OWNER_PID_ALL)) {
        if (row.local != remote || row.remote != local) continue;
        if (row.pid != 0) return owner_of_process(row.pid);
        return row.state == MIB_TCP_STATE_ESTAB ? SocketOwner::not_reported : SocketOwner::unknown;
      }
    }
  } catch (...) {
    // Out of memory for the table: nobody is vouched for.
  }
  return SocketOwner::unknown;
}

}  // namespace detail

SocketOwner peer_owner(const TcpEndpoint& local, const TcpEndpoint& remote) noexcept {
  if (under_wine()) return SocketOwner::not_reported;
  return detail::peer_owner_in_tables(local, remote);
}

SocketOwner port_listener_owner(std::uint16_t port) noexcept {
  try {
    bool found_other = false;
    for (ULONG family : {ULONG{AF_INET}, ULONG{AF_INET6}}) {
      for (const TableRow& row : tcp_rows(family, TCP_TABLE_OWNER_PID_LISTENER)) {
        if (row.local.port != port || !listens_on_ipv4_loopback(row.local) || row.pid == 0) continue;
        SocketOwner owner = owner_of_process(row.pid);
        if (owner == SocketOwner::own_user) return owner;
        found_other = found_other || owner == SocketOwner::other_user;
      }
    }
    return found_other ? SocketOwner::other_user : SocketOwner::unknown;
  } catch (...) {
    return SocketOwner::unknown;
  }
}

}  // namespace dashboard::platform
