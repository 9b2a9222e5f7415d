// Folder events on Linux: one inotify descriptor for every folder, and a pipe
// whose write end wake() uses, both waited on with poll. The events are read,
// not only drained: a write (IN_MODIFY) and a writer's close (IN_CLOSE_WRITE)
// tell whether a file is still being written.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/folder_watch.hpp"

namespace dashboard::platform {

// Waits for changes in a set of folders and remembers, for each file, whether the last write seen
// there was closed. wait() polls the inotify descriptor and the wake pipe; on folder events it
// calls take_events(), which updates `writers` under the mutex, where writer() looks a file up.
// wake() puts a byte in the pipe, which ends a wait early. `folders` and `watched` are filled in
// the constructor and only read afterwards, so they need no lock.
struct FolderWatch::State {
  int inotify = -1;
  int wake_pipe[2] = {-1, -1};
  std::size_t watched = 0;
  std::map<int, std::filesystem::path> folders;  // by watch descriptor
  mutable std::mutex mutex;                     // guards writers
  std::map<std::filesystem::path, FolderWatch::Writer> writers;

  void take_events() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = ::read(inotify, buffer, sizeof buffer);
      // The descriptor does not block, so an empty queue ends the loop with EAGAIN.
      if (n <= 0) return;
      std::lock_guard lock(mutex);
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof(inotify_event);
        // `len` counts the name's NUL padding: "a.pdf" comes with len 16, so the next event starts
        // 32 bytes on, while strnlen below finds the 5 real bytes.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        if (event.len == 0) continue;
        auto folder = folders.find(event.wd);
        if (folder == folders.end()) continue;
        std::filesystem::path file = folder->second / std::string(name, ::strnlen(name, event.len));
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
          writers.erase(file);
        } else if (event.mask & IN_CLOSE_WRITE) {
          writers[file] = FolderWatch::Writer::closed;
        } else if (event.mask & (IN_MODIFY | IN_CREATE)) {
          writers[file] = FolderWatch::Writer::open;
        } else if (event.mask & IN_MOVED_TO) {
          // What was known under this name belonged to the file it replaces; the one moved in
          // starts as unknown.
          writers.erase(file);
        }
      }
    }
  }
};

namespace {

void drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

FolderWatch::FolderWatch(const std::vector<std::filesystem::path>& folders) : state_(std::make_unique<State>()) {
  state_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (::pipe2(state_->wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) state_->wake_pipe[0] = state_->wake_pipe[1] = -1;
  if (state_->inotify < 0) return;
  const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM;
  for (const auto& folder : folders) {
    int wd = ::inotify_add_watch(state_->inotify, folder.c_str(), mask);
    if (wd < 0) continue;
    state_->folders[wd] = folder;
    ++state_->watched;
  }
}

FolderWatch::~FolderWatch() {
  if (state_->inotify >= 0) ::close(state_->inotify);
  for (int fd : state_->wake_pipe) {
    if (fd >= 0) ::close(fd);
  }
}

bool FolderWatch::wait(std::chrono::milliseconds timeout) {
  // poll skips a negative descriptor, so without inotify this still sleeps until the timeout or a
  // wake.
  pollfd fds[2] = {{state_->inotify, POLLIN, 0}, {state_->wake_pipe[0], POLLIN, 0}};
  // A negative timeout would make poll wait for ever; it becomes 0.
  int n = ::poll(fds, 2, static_cast<int>(std::max<long long>(timeout.count(), 0)));
  if (n <= 0) return false;
  // Empties the pipe, so several wakes end one wait and none is left to end the next.
  if (fds[1].revents & POLLIN) drain(state_->wake_pipe[0]);
  if (fds[0].revents & POLLIN) {
    state_->take_events();
    return true;
  }
  return false;
}

void FolderWatch::wake() {
  if (state_->wake_pipe[1] < 0) return;
  char byte = 1;
  // A full pipe ends the loop with EAGAIN, and no wake is lost: bytes are already waiting there.
  while (::write(state_->wake_pipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

std::size_t FolderWatch::watched() const { return state_->watched; }

FolderWatch::Writer FolderWatch::writer(const std::filesystem::path& file) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->writers.find(file);
  return it == state_->writers.end() ? Writer::unknown : it->second;
}

}  // namespace dashboard::platform
