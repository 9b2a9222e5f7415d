// The chat side panel of the page, rendered from the chat state on every page
// build: backend choice, the current conversation, the input row, the archive
// and the page token. Every stored text is escaped where it is placed; the API
// key itself never reaches the page.
#pragma once

#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::render {

// The whole panel; reads the backend, the history and the archive afresh.
std::string render_chat_panel(const common::ChatSettings& chat, std::string_view page_token);

// The archive section: every archived conversation, newest first, closed.
std::string render_chat_archive(const common::ChatSettings& chat);

// The thumbnails of a turn's pasted images; empty when it has none.
std::string chat_turn_images_html(const common::Json& turn);

}  // namespace dashboard::render
