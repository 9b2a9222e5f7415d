// The on-disk form of a list of chat turns, shared by the history file and the
// archive files: a JSON array with two-space indentation, non-ASCII as is, and
// the platform's line ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/json_text.hpp"

namespace dashboard::chat::detail {

// The list stored at `path`, without its elements that are not objects; nothing
// when the file is missing, unreadable, not UTF-8, not JSON or not a list.
std::optional<common::Json> read_turn_list(const std::filesystem::path& path);

std::string turn_list_text(const common::Json& turns);

}  // namespace dashboard::chat::detail
