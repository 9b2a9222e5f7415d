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

// What a kept copy's name must leave free of the file system's limit: the
// converted text's ".txt" and the ".tmp-<pid>-<n>" of a rewrite in progress.
inline constexpr std::size_t KEPT_NAME_RESERVE = 4 + 24;

// The kept copy's name: the stem, a dot, the first 12 digits of the content
// hash and the extension, so that a retried copy lands on the same file.
// `clash` > 0 adds "~<clash+1>" for a name that another content holds. A name
// that would leave less than KEPT_NAME_RESERVE of the file system's limit has
// its stem cut at a character boundary (an extension of more than 16 bytes
// counts as stem); every shorter name comes out as above, unchanged.
std::string kept_copy_name(std::string_view name, std::string_view hash, int clash = 0);

}  // namespace dashboard::watcher
