// Raw HTTP over the tests' loopback socket, so that the tests see the bytes
// exactly as a browser would.
#include "support/http_client.hpp"

#include <cstdlib>
#include <stdexcept>

#include "support/loopback_socket.hpp"

namespace dashboard::testing {
namespace {

// Sends a request's bytes over a loopback socket, gathers what comes back until the connection
// ends, and takes it apart into status, headers and body. Both send_raw and parse_raw_response
// store the raw bytes first and then run the same parse over them. The body is whatever follows
// the head: neither Content-Length nor chunked framing is interpreted.
bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void parse(RawResponse& r) {
  std::size_t end = r.raw.find("\r\n\r\n");
  // Without the blank line that ends the head, status stays 0 and the headers and body stay empty;
  // only raw shows what came.
  if (end == std::string::npos) return;
  std::string head = r.raw.substr(0, end);
  r.body = r.raw.substr(end + 4);
  std::size_t line_end = head.find("\r\n");
  r.status_line = head.substr(0, line_end);
  // The code starts after the nine characters of "HTTP/1.1 ", so "HTTP/1.1 404 Not Found" gives
  // 404. A line under 12 characters has no room for three digits there and leaves status at 0.
  if (r.status_line.size() >= 12) r.status = std::atoi(r.status_line.c_str() + 9);
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers.emplace_back(line.substr(0, colon), value);
    }
    if (next == std::string::npos) break;
    pos = next + 2;
  }
}

}  // namespace

RawResponse parse_raw_response(std::string raw) {
  RawResponse r;
  r.closed_without_reply = raw.empty();
  r.raw = std::move(raw);
  parse(r);
  return r;
}

std::string RawResponse::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return {};
}

bool RawResponse::has_header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return true;
  }
  return false;
}

RawResponse send_raw(int port, const std::string& request, bool half_close, std::chrono::milliseconds timeout) {
  LoopbackSocket s;
  if (!s.connect(port)) throw std::runtime_error("connect failed to port " + std::to_string(port));
  std::size_t sent = 0;
  while (sent < request.size()) {
    long n = s.send_some(request.data() + sent, request.size() - sent);
    if (n <= 0) break;  // the server may close early (413, 403) while we still send
    sent += static_cast<std::size_t>(n);
  }
  if (half_close) s.shutdown_send();
  RawResponse r;
  // One deadline covers the whole response, so a server that trickles bytes cannot extend it; the
  // time spent sending is not counted.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("timed out waiting for the response");
    int rc = s.wait_readable(left);
    if (rc < 0) throw std::runtime_error("poll failed");
    if (rc == 0) continue;
    long n = s.receive_some(buffer, sizeof buffer);
    // A closed connection and a failed receive both end the reading, and what arrived before is
    // still parsed.
    if (n <= 0) break;
    r.raw.append(buffer, static_cast<std::size_t>(n));
  }
  r.closed_without_reply = r.raw.empty();
  parse(r);
  return r;
}

std::string make_request(const std::string& method, const std::string& target, int port,
                         const std::vector<std::string>& extra_headers, const std::string* body) {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const std::string& h : extra_headers) r += h + "\r\n";
  // An empty body still gets Content-Length: 0; only a null one leaves the header out.
  if (body) r += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  r += "\r\n";
  if (body) r += *body;
  return r;
}

int free_port() {
  LoopbackSocket s;
  if (!s.listen_on(0)) throw std::runtime_error("bind failed");
  // The socket goes out of scope on return, so nothing holds the port for the caller.
  return s.local_port();
}

IdleConnection::IdleConnection(int port) : socket_(std::make_unique<LoopbackSocket>()) {
  // The system completes the connection from the listen queue even while the
  // server cannot accept it.
  if (!socket_->connect(port)) throw std::runtime_error("connect failed");
}

IdleConnection::~IdleConnection() = default;

}  // namespace dashboard::testing
