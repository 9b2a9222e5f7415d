// The window of the conversation that is stored and sent as context.
#include "chat/chat_state.hpp"

namespace dashboard::chat {

Json recent_turns(const common::ChatSettings& chat, const Json& history) {
  if (!history.is_array()) return Json::array();
  long long keep = 2 * chat.MAX_HISTORY_TURNS;
  if (keep < 0) keep = 0;
  auto size = static_cast<long long>(history.size());
  if (size <= keep) return history;
  Json out = Json::array();
  for (long long i = size - keep; i < size; ++i) out.push_back(history[static_cast<std::size_t>(i)]);
  return out;
}

}  // namespace dashboard::chat
