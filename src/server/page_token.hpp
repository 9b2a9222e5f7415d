// The page token: 24 random bytes in URL-safe base64 without padding, made once
// per process, embedded in served pages and required on every POST. Never logged.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::server {

// Throws std::runtime_error when the system's secure random source fails.
std::string make_page_token();

// Constant-time comparison of bytes; inputs of different lengths are unequal,
// and an empty `given` never matches.
bool token_matches(std::string_view given, std::string_view token);

}  // namespace dashboard::server
