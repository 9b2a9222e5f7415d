// Renders of the page take turns: at most render_slots() run at once in the
// process, the others waiting on their own threads, so the memory that pages in
// progress hold (their rows, their parts, their output) is bounded by the
// number of slots and not by the number of clients. Only the render holds a
// slot; writing the page out does not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/settings.hpp"

namespace dashboard::server {

// The processors this process may use, at least 2 and at most 8.
std::size_t render_slots();

// render::render_page once a slot is free, waiting for one as long as it takes
// (a page request is never refused for want of one). After the render the
// allocator hands the memory it holds free back to the system, at most once
// every 100 ms across all renders. Throws what the
// render throws; the slot is given back on every path.
std::string render_page_in_turn(const common::Settings& settings, const std::string& page_token,
                                const std::optional<std::string>& view_month);

}  // namespace dashboard::server
