// Renders of the page take turns and are shared: at most render_slots() run at
// once in the process, and the requests for the same page that arrive before
// its next render begins all get that one render, so the memory that pages
// hold (in progress, and finished while clients read them) is bounded by the
// renders and not by the number of clients. Only the render holds a slot;
// writing the page out does not, and a client that never reads holds only its
// reference to a page that others share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/settings.hpp"
#include "server/render_sharing.hpp"

namespace dashboard::server {

// The processors this process may use, at least 2 and at most 8.
std::size_t render_slots();

// render::render_page, by a render that began after this call did: its own,
// or one it shares with the calls for the same settings object, page token and
// month that came before that render began. Waits as long as that takes (a
// page request is never refused for want of a slot). After the render the
// allocator hands the memory it holds free back to the system, once no other
// call is waiting for a page. Throws what the render throws; the slot is given
// back on every path.
Page render_page_in_turn(const common::Settings& settings, const std::string& page_token,
                         const std::optional<std::string>& view_month);

}  // namespace dashboard::server
