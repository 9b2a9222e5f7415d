// The local HTTP server: one accepting thread named "dashboard-http" and a
// thread of its own for every connection (a finished one waits a while for the
// next), none of which keeps the process alive. Used by both entries and by the
// document watcher, which starts it inside its process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "server/server_config.hpp"

namespace dashboard::server {

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // Ends the accept loop; requests in progress are not waited for.
  virtual void stop() = 0;
  virtual int port() const = 0;
};

// Why an address could not be bound.
enum class BindFailure {
  in_use,         // another socket holds the port
  access_denied,  // the system refuses the port (on Windows: inside a reserved range)
  other,
};

// Starts serving on (host, port). A port that is absent or 0 means the
// dashboard's own (dashboard_port.hpp): DASHBOARD_PORT, or without
// PAPYRN_DASHBOARD_PORT, when another user's program holds it, the next port
// that none does; the port settled on is recorded there. Returns nothing,
// without printing or throwing, when the address cannot be bound (port taken
// by a program of this user's, access refused, address unavailable), and then
// sets *failure when it is given. The server runs until stop() or the end of
// the process, whether or not the caller keeps the returned handle.
std::shared_ptr<HttpServer> start_server_background(std::shared_ptr<const ServerConfig> config,
                                                    const std::string& host = "127.0.0.1",
                                                    std::optional<int> port = std::nullopt,
                                                    BindFailure* failure = nullptr);

// A Korean sentence that says why the port could not be bound.
std::string bind_failure_text(BindFailure failure, int port);

}  // namespace dashboard::server
