// The console entry: the server without a window, kept running until Ctrl+C.
#pragma once

#include <memory>
#include <ostream>

#include "server/server_config.hpp"

namespace dashboard::server {

// Starts the server, prints the start or port-taken message and the keep-open
// line, asks the browser to open the page, then waits for SIGINT when a server
// runs. Returns the exit status (0).
int run_console(std::shared_ptr<const ServerConfig> config, std::ostream& out);

}  // namespace dashboard::server
