// Cutting an answer at a character boundary, so the stored text stays UTF-8.
#include "chat/reply_limit.hpp"

#include "common/utf8.hpp"

namespace dashboard::chat {

std::string limit_reply(std::string answer) {
  // Every character takes at least one byte: a short answer needs no count.
  if (answer.size() <= MAX_REPLY_CHARS || common::count_code_points(answer) <= MAX_REPLY_CHARS) return answer;
  return common::take_code_points(answer, MAX_REPLY_CHARS) + "\n\n" + std::string(REPLY_CUT_NOTE);
}

}  // namespace dashboard::chat
