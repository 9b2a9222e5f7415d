// The backend setting kept in its own small file: one JSON object on one line,
// {"backend": "cli"} or {"backend": "api"}, replaced whole so a reader never
// sees half of it. Anything else in the file leaves the configured default.
#include <exception>

#include "chat/chat_state.hpp"
#include "platform/files.hpp"
#include "common/utf8.hpp"

namespace dashboard::chat {
namespace {

std::string backend_name(std::string_view value) { return common::to_lower(common::trim(value)); }

bool is_backend(const std::string& name) { return name == "cli" || name == "api"; }

}  // namespace

std::string get_chat_backend(const common::ChatSettings& chat) {
  std::optional<std::string> text;
  try {
    text = platform::read_file(chat.CHAT_SETTINGS_PATH);
  } catch (const std::exception&) {
    return chat.CHAT_BACKEND;
  }
  if (!text) return chat.CHAT_BACKEND;
  std::optional<Json> value = common::parse_json(*text);
  if (!value || !value->is_object()) return chat.CHAT_BACKEND;
  std::string name = backend_name(common::json_as_text(*value, "backend"));
  return is_backend(name) ? name : chat.CHAT_BACKEND;
}

bool set_chat_backend(const common::ChatSettings& chat, const std::string& value) {
  std::string name = backend_name(value);
  if (!is_backend(name)) return false;
  platform::create_parent_dirs(chat.CHAT_SETTINGS_PATH);
  platform::replace_file(chat.CHAT_SETTINGS_PATH, common::json_text(Json{{"backend", name}}));
  return true;
}

}  // namespace dashboard::chat
