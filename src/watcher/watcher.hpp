// The document watcher's loop: it serves the dashboard, settles what a killed
// run left unfinished, catches up with the files already in its folders and
// then takes every new one once it is complete, writing one console line per
// document. Its state is the ledger; its steps are pipeline.hpp's.
#pragma once

#include <memory>
#include <ostream>
#include <stop_token>

#include "server/server_config.hpp"
#include "watcher/watcher_settings.hpp"

namespace dashboard::watcher {

// The exit status of a watcher started as a window's (RunMode::child) that
// found another watcher holding the state directory: the window then shows
// that one's pages.
inline constexpr int EXIT_ANOTHER_WATCHER_RUNS = 3;

// Runs until `stop` is requested (Ctrl+C, a closed console, the end of the
// window that started it): the document in hand is finished first, an AI call
// in progress is stopped and its document left for the next start. Returns the
// exit status: 0; EXIT_ANOTHER_WATCHER_RUNS in child mode, else 1, when another
// watcher holds the same state directory; 1 when the state directory cannot
// be used or the folders cannot be made.
int run_watcher(const WatcherSettings& settings, std::shared_ptr<const server::ServerConfig> config,
                std::ostream& out, std::stop_token stop);

}  // namespace dashboard::watcher
