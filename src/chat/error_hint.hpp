// What a failed chat call's error means and what to do about it, in Korean, for
// the errors that the AI tools and the hosted APIs report in English (or by an
// HTTP status): not logged in, a missing or wrong API key, a used-up quota or a
// rate limit, no network, an unknown model, a tool that is not installed. The
// error text itself is never changed; the hint goes beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dashboard::chat {

// The hint for the first kind of error in ERROR_HINTS whose pattern `error`
// matches; nothing when none does. Never throws for any bytes.
std::optional<std::string> error_hint(std::string_view error);

}  // namespace dashboard::chat
