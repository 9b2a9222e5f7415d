// A raw HTTP client for tests: sends exact bytes to a loopback port and reads
// the whole response until the server closes the connection.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dashboard::testing {

struct RawResponse {
  bool closed_without_reply = false;  // the server closed without sending a byte
  std::string raw;                    // everything received
  int status = 0;
  std::string status_line;
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;

  // The first header of that name (case-insensitive), or empty.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

// A response as received, whole (head and body), taken apart.
RawResponse parse_raw_response(std::string raw);

// Sends `request` as it stands and reads the reply. `half_close` shuts down the
// sending side after the request, as a client that has nothing more to say.
RawResponse send_raw(int port, const std::string& request, bool half_close = false,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A well-formed request with Host 127.0.0.1:<port>, Content-Length when a body
// is given, and the extra header lines (each "Name: value").
std::string make_request(const std::string& method, const std::string& target, int port,
                         const std::vector<std::string>& extra_headers = {}, const std::string* body = nullptr);

// A port on 127.0.0.1 that was free a moment ago.
int free_port();

// A connection to the loopback port that sends nothing, open until the
// object goes; for tests that hold many connections at once.
class LoopbackSocket;

class IdleConnection {
 public:
  explicit IdleConnection(int port);
  ~IdleConnection();
  IdleConnection(const IdleConnection&) = delete;
  IdleConnection& operator=(const IdleConnection&) = delete;

 private:
  std::unique_ptr<LoopbackSocket> socket_;
};

}  // namespace dashboard::testing
