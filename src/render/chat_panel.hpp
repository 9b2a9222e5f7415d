// The chat side panel of the page, rendered from the chat state on every page
// build: backend choice, the current conversation with the documents each
// answer drew on, the input row, the archive and the page token. Every stored
// text is escaped where it is placed; the API key itself never reaches the page.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::render {

// The group keys of the cards on the page. A source whose card is among them
// is a button that jumps to the card; any other is plain text.
using CardKeySet = std::unordered_set<std::string>;

// A source's file name as its button shows it: names longer than this many
// characters are cut, ending in an ellipsis.
inline constexpr std::size_t SOURCE_NAME_CHARS = 24;

// The whole panel; reads the backend, the history and the archive afresh.
std::string render_chat_panel(const common::ChatSettings& chat, std::string_view page_token,
                              const CardKeySet& cards = {});

// The archive section: every archived conversation, newest first, closed.
std::string render_chat_archive(const common::ChatSettings& chat, const CardKeySet& cards = {});

// The "참고한 공문" row under an answer: one entry per source of the turn that
// names a file. Empty for a turn that is no answer, or whose "sources" is
// missing, not a list or names no file.
std::string chat_sources_html(const common::Json& turn, const CardKeySet& cards);

// The thumbnails of a turn's pasted images; empty when it has none.
std::string chat_turn_images_html(const common::Json& turn);

}  // namespace dashboard::render
