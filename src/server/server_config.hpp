// What the server and the page writer need, fixed after start: the settings and
// the page token. Shared read-only by every request thread.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/settings.hpp"

namespace dashboard::server {

struct ServerConfig {
  common::Settings settings;
  std::string page_token;
};

// Reads the settings from the environment (defaults below the application base
// directory) and makes the page token. Throws when PAPYRN_DASHBOARD_PORT is not
// a decimal whole number.
std::shared_ptr<const ServerConfig> load_config();

// load_config for a program entry, with the start check of where the state
// lives (a temporary copy, a folder that cannot be written, one that OneDrive
// syncs): on failure writes the reason to `errors` and returns nothing, so the
// entry can end with status 1 before any server or window exists.
std::shared_ptr<const ServerConfig> load_config_or_report(std::ostream& errors);

// The page URL the entries open: http://127.0.0.1:<DASHBOARD_PORT>/
std::string page_url(const common::Settings& settings);

// The page URL that opens the card with `group_key` and scrolls to it:
// page_url with "?card=" and the key, every byte but the URL's unreserved
// characters percent-escaped.
std::string card_url(const common::Settings& settings, std::string_view group_key);

}  // namespace dashboard::server
