// The JSON reader behind parse_json: RFC 8259 text to the values nlohmann's
// own parser gives for it (the same number types, the same verdict on every
// text, a repeated key keeping its first place and its last value), at a
// fraction of the cost: a string's characters are copied in runs, not one by
// one, which is what most of a chat history with pasted images is.
#pragma once

#include <optional>
#include <string_view>

#include "common/json_text.hpp"

namespace dashboard::common::detail {

// The value of `text`, or nothing when it is not one JSON value with only
// white space around it. REQUIRES: `text` is valid UTF-8 and nests no deeper
// than MAX_JSON_DEPTH (deeper text is refused, never recursed into).
std::optional<Json> read_json(std::string_view text);

}  // namespace dashboard::common::detail
