// Reading and writing turn lists. Reading never throws: a file that cannot be
// read or decoded is simply not a list of turns.
#include "chat/turn_file.hpp"

#include <exception>

#include "platform/files.hpp"

namespace dashboard::chat::detail {

std::optional<common::Json> read_turn_list(const std::filesystem::path& path) {
  std::optional<std::string> text;
  try {
    text = platform::read_file(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  std::optional<common::Json> value = common::parse_json(*text);
  if (!value || !value->is_array()) return std::nullopt;
  // Everything that reads a conversation expects objects; anything else in the
  // list is not a turn.
  common::Json turns = common::Json::array();
  for (common::Json& element : *value) {
    if (element.is_object()) turns.push_back(std::move(element));
  }
  return turns;
}

std::string turn_list_text(const common::Json& turns) {
  return platform::with_native_line_ends(common::json_text_indented(turns, 2, common::JsonChars::as_is));
}

}  // namespace dashboard::chat::detail
