// What the window entry does when it could not start the server itself: it
// asks the port whether one of ours answers there (another window, the console
// server or the document watcher), and shows the page from there if so; if not,
// a Korean page that says the dashboard could not start its server, and why,
// stands in for the browser's own error.
#pragma once

#include <chrono>
#include <string>

namespace dashboard::server {

// True iff 127.0.0.1:`port` answers GET /api/status within `timeout` with 200
// and a JSON object whose "fingerprint" is text, as our server does.
bool dashboard_answers(int port, std::chrono::milliseconds timeout);

// The whole page shown instead, `reason` escaped into it.
std::string server_failure_page(const std::string& reason);

}  // namespace dashboard::server
