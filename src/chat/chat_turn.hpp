// One chat turn: a message and pasted images in, one chat reply out. The text is
// screened for personal data before it is searched with, sent or stored; the
// most relevant processed documents go to the AI as untrusted context; at most
// two backend calls run at once, and a third turn is refused at once. Every
// outcome is a chat reply, and a failed turn leaves the history as it was.
#pragma once

#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "common/settings.hpp"
#include "store/document_store.hpp"

namespace dashboard::chat {

inline constexpr std::size_t MAX_CHAT_IMAGES = 3;
inline constexpr std::size_t MAX_IMAGE_BASE64_CHARS = 6000000;
inline constexpr int RAG_MAX_DOCS = 5;
inline constexpr std::size_t RAG_DETAIL_CHARS = 600;
inline constexpr int MAX_CONCURRENT_AI_CALLS = 2;
extern const char* const CHAT_SYSTEM_PROMPT;

// `images` is an array of {base64, mime_type} objects. Returns the chat reply:
// {ok: true, reply, backend} or {ok: false, error}.
common::Json send_message(const common::Settings& settings, const std::string& message, const common::Json& images);

namespace detail {

std::vector<store::DocumentRow> find_relevant_documents(const common::Settings& settings, const std::string& query,
                                                        int limit = RAG_MAX_DOCS);
std::string build_context_block(const std::vector<store::DocumentRow>& documents);

}  // namespace detail
}  // namespace dashboard::chat
