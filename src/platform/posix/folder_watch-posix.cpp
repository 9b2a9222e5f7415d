// Folder events on Linux: one inotify descriptor for every folder, and a pipe
// whose write end wake() uses, both waited on with poll.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_watch.hpp"

namespace dashboard::platform {

// Turns folder events and wake-up calls into one blocking wait. The constructor opens both
// descriptors and registers the folders, wait sleeps until either is readable and empties what it
// finds, and the destructor closes them. A descriptor that could not be opened stays -1, and the
// rest goes on without it.
struct FolderWatch::State {
  int inotify = -1;
  int wake_pipe[2] = {-1, -1};
  std::size_t watched = 0;
};

namespace {

void drain(int fd) {
  char buffer[16384];
  // Both descriptors are non-blocking, so the read fails once nothing is left and ends the loop
  // instead of hanging.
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
    if (::inotify_add_watch(state_->inotify, folder.c_str(), mask) >= 0) ++state_->watched;
  }
}

FolderWatch::~FolderWatch() {
  if (state_->inotify >= 0) ::close(state_->inotify);
  for (int fd : state_->wake_pipe) {
    if (fd >= 0) ::close(fd);
  }
}

bool FolderWatch::wait(std::chrono::milliseconds timeout) {
  // poll skips a negative descriptor, so without inotify this still waits for the timeout or a
  // wake.
  pollfd fds[2] = {{state_->inotify, POLLIN, 0}, {state_->wake_pipe[0], POLLIN, 0}};
  int n = ::poll(fds, 2, static_cast<int>(std::max<long long>(timeout.count(), 0)));
  if (n <= 0) return false;
  if (fds[1].revents & POLLIN) drain(state_->wake_pipe[0]);
  if (fds[0].revents & POLLIN) {
    drain(state_->inotify);
    return true;
  }
  return false;
}

void FolderWatch::wake() {
  if (state_->wake_pipe[1] < 0) return;
  char byte = 1;
  // A full pipe also ends the loop: the bytes already in it will wake the waiter.
  while (::write(state_->wake_pipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

std::size_t FolderWatch::watched() const { return state_->watched; }

}  // namespace dashboard::platform
