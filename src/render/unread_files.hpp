// The list under the tiles of the files on the page that could not be read or
// were withheld: each with the reason and what to do that the watcher wrote
// into its summary, and a way to its card.
#pragma once

#include <string>
#include <vector>

#include "render/doc_sets.hpp"

namespace dashboard::render {

// Appends nothing when every file on the page was read.
void render_unread_files(std::string& out, const std::vector<DocSet>& sets);

}  // namespace dashboard::render
