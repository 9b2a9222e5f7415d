// The watcher's rules about file names: which files are no documents by their
// name alone (a download in progress, an editor's lock file, a hidden file),
// which names are the same file saved again, and the names of the copies it
// keeps.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::watcher {

// True iff `name` is never a document: ~$*, .~lock.*, *.tmp, *.crdownload,
// *.part, *.partial, *.download, Thumbs.db, desktop.ini and hidden (dot) files.
bool is_ignored_name(std::string_view name);

// The name with a browser's " (N)" before the extension removed: a second
// download of "a.hwp" is "a (1).hwp".
std::string without_copy_number(std::string_view name);

// The kept copy's name: the stem, a dot, the first 12 digits of the content
// hash and the extension, so that a retried copy lands on the same file.
// `clash` > 0 adds "~<clash+1>" for a name that another content holds.
std::string kept_copy_name(std::string_view name, std::string_view hash, int clash = 0);

}  // namespace dashboard::watcher
