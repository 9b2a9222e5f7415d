// The static page file: a snapshot of the page written to DASHBOARD_HTML_PATH,
// which the document watcher regenerates after every document it processes.
#pragma once

#include <filesystem>

#include "common/settings.hpp"

namespace dashboard::server {

// Renders the page for the current month and replaces the file with it; with
// `open_browser` also asks the desktop to open the file (failures ignored).
// The file embeds an empty page token: it cannot reach the server anyway, and
// the live token is not to be left on disk. Returns DASHBOARD_HTML_PATH; a
// failure to render or write is thrown to the caller.
std::filesystem::path write_html(const common::Settings& settings, bool open_browser = false);

}  // namespace dashboard::server
