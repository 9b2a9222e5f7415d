// Wakes the document watcher when something changes in the folders it watches:
// inotify on Linux, ReadDirectoryChangesW on Windows. An event only wakes; the
// watcher then looks at the folder itself, so a lost event (a network folder,
// an overflowing event queue) costs no more than the time to its next scan.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace dashboard::platform {

class FolderWatch {
 public:
  // Watches each folder, not its sub-folders. A folder that cannot be watched
  // is left to the scans; watched() says how many are covered.
  explicit FolderWatch(const std::vector<std::filesystem::path>& folders);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until something changes in a watched folder, `timeout` passes or
  // wake() is called. Returns true iff a change (or a lost-events notice)
  // arrived; every event waiting is taken, so one wait answers a burst.
  bool wait(std::chrono::milliseconds timeout);
  // Ends a wait in progress, or the next one; safe from any thread.
  void wake();
  std::size_t watched() const;

  // What the events of the waits so far said of a file's writer: `open` after
  // a write that no close has followed yet, `closed` once a writer closed it
  // after writing, `unknown` without such events (it arrived by a move, before
  // the watch, or the system tells no closes: Windows, where the share probe
  // of file_access.hpp says it instead).
  enum class Writer { unknown, open, closed };
  Writer writer(const std::filesystem::path& file) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace dashboard::platform
