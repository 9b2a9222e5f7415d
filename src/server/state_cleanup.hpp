// At start: the temporary files that a process ended in the middle of a
// rewrite (killed, or its machine switched off) left beside the state files,
// and the temporary directories of the AI calls it was making.
#pragma once

#include "common/settings.hpp"

namespace dashboard::server {

// Removes, beside the annotation files, the schedule export, the chat files,
// the watcher's state file, in the chat archive and beside the static page
// file, the temporary files of rewrites whose process has ended
// (platform::remove_stale_replacements), and the command-line AI calls'
// directories of ended processes
// (chat::remove_stale_call_dirs). A rewrite or a call in progress in the
// document watcher's process keeps its file. Never throws.
void remove_stale_temporary_files(const common::Settings& settings) noexcept;

}  // namespace dashboard::server
