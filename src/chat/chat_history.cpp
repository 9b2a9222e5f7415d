// The running conversation in its history file, replaced whole on every save
// so that a page render never reads a half-written file.
#include <exception>

#include "chat/chat_state.hpp"
#include "chat/turn_file.hpp"
#include "platform/files.hpp"

namespace dashboard::chat {

Json load_history(const common::ChatSettings& chat) {
  return detail::read_turn_list(chat.CHAT_HISTORY_PATH).value_or(Json::array());
}

void save_history(const common::ChatSettings& chat, const Json& history) {
  try {
    platform::create_parent_dirs(chat.CHAT_HISTORY_PATH);
    platform::replace_file(chat.CHAT_HISTORY_PATH, detail::turn_list_text(recent_turns(chat, history)));
  } catch (const std::exception&) {
    // The turn's reply still reaches the user; the exchange is just not kept.
  }
}

platform::FileLock history_lock(const common::ChatSettings& chat) { return platform::FileLock(chat.CHAT_HISTORY_PATH); }

}  // namespace dashboard::chat
