// One chat turn: a message and pasted images in, one chat reply out. The text is
// screened for personal data before it is searched with, sent or stored; the
// most relevant processed documents go to the AI as untrusted context and come
// back as the answer's sources; at most two backend calls run at once, and a
// third turn is refused at once. A turn with an id can be stopped while it
// runs. Every outcome is a chat reply, and a failed or stopped turn leaves the
// history as it was.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat/backends.hpp"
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

// The group key of the dashboard card that shows each document, by row id;
// a document that no card shows has no entry.
using CardKeys = std::unordered_map<long long, std::string>;

struct TurnOptions {
  // The id the page made for this send; a turn with an id can be stopped with
  // stop_turn while it runs. Empty: the turn cannot be stopped. A send with
  // the id of a turn still running is refused (ok false).
  std::string turn_id;
  // Where the sources' group keys come from; unset or failing, every source's
  // group_key is null.
  std::function<CardKeys()> card_keys;
};

// `images` is an array of {base64, mime_type} objects. Returns the chat reply:
// {ok: true, reply, backend, sources} or {ok: false, error}, and when a
// backend call failed with an error of a known kind also `hint` after `error`
// (error_hint.hpp); `error` is the failure's text unchanged. `sources` lists
// the documents given to the AI, in search order, each {filename,
// processed_at, group_key (or null)}; the stored answer carries the same list.
common::Json send_message(const common::Settings& settings, const std::string& message, const common::Json& images,
                          const TurnOptions& options = {});

// Stops the running turn with this id: its backend call ends at once (the
// tool's process tree, or the transfer) and the turn answers that it was
// stopped. True iff such a turn was running and had not yet got its answer.
// A stop for an id that is not running yet (its send still arriving) is
// kept for a while and stops that turn as soon as it starts; it answers false.
bool stop_turn(const std::string& turn_id);

namespace detail {

// Throws store::SearchStopped when `stop` is requested meanwhile.
std::vector<store::DocumentRow> find_relevant_documents(const common::Settings& settings, const std::string& query,
                                                        int limit = RAG_MAX_DOCS, std::stop_token stop = {});
// Each document's name as the personal-data filter leaves it; a document whose
// name the filter withholds is left out.
std::string build_context_block(const std::vector<store::DocumentRow>& documents);

}  // namespace detail
}  // namespace dashboard::chat
