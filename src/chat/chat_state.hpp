// The chat state outside a single turn: the backend setting, the running
// conversation (a JSON array of chat turns) and the archive of earlier
// conversations. Files that are missing, unreadable or of the wrong shape count
// as absent or empty; every file is read afresh on every call.
#pragma once

#include <string>

#include "common/json_text.hpp"
#include "common/settings.hpp"
#include "platform/files.hpp"

namespace dashboard::chat {

using common::Json;

// "cli" or "api" from the settings file, else CHAT_BACKEND as configured.
std::string get_chat_backend(const common::ChatSettings& chat);

// Stores a trimmed, lower-cased "cli" or "api"; false, writing nothing, for any
// other value. Throws when the directory or the file cannot be written.
bool set_chat_backend(const common::ChatSettings& chat, const std::string& value);

// The stored conversation as a JSON array (empty when missing, unreadable or
// not a list); elements that are not objects are left out.
Json load_history(const common::ChatSettings& chat);

// The last 2 x MAX_HISTORY_TURNS entries of `history` (all when shorter).
Json recent_turns(const common::ChatSettings& chat, const Json& history);

// Stores the newest 2 x MAX_HISTORY_TURNS entries, replacing the file
// atomically; a failed write is ignored. Takes no lock: a caller that reloads,
// appends and saves holds history_lock around the three.
void save_history(const common::ChatSettings& chat, const Json& history);

// The change lock of the history file, held by every reload-change-save, so
// that a turn's save and a new conversation cannot undo each other, in this
// process or another. Throws when the lock cannot be taken.
platform::FileLock history_lock(const common::ChatSettings& chat);

// Under history_lock: archives a non-empty conversation and empties the
// history; false when the archive copy or the reset cannot be written, and the
// history is left as it was when the archive copy failed.
bool start_new_conversation(const common::ChatSettings& chat);

// Archived conversations, newest first; each an object with filename, label,
// preview, turns and messages.
Json list_archived_conversations(const common::ChatSettings& chat);

}  // namespace dashboard::chat
