// The recorder takes the icons' seam for its lifetime; one at a time.
#include "support/shell_recorder.hpp"

#include <algorithm>
#include <thread>

#include "platform/windows/notify_icon-windows.hpp"

namespace dashboard::testing {
namespace {

// Puts a static function in the place of the one the icons call, notes each call and answers as
// the test has set it. That function gets no object, so it finds the recorder through this
// pointer. The pointer is set before the function goes in and cleared after it is taken out.
std::atomic<ShellRecorder*> active{nullptr};

}  // namespace

ShellRecorder::ShellRecorder() : before_(platform::detail::shell_notify_icon()) {
  active = this;
  platform::detail::shell_notify_icon() = &ShellRecorder::record;
}

ShellRecorder::~ShellRecorder() {
  platform::detail::shell_notify_icon() = before_;
  active = nullptr;
}

BOOL WINAPI ShellRecorder::record(DWORD message, PNOTIFYICONDATAW data) {
  ShellRecorder* self = active;
  if (self == nullptr || data == nullptr) return FALSE;
  {
    std::lock_guard lock(self->mutex_);
    // Copies the structure, which belongs to the caller, and does so before the refusals below, so
    // refused calls are recorded and counted too.
    self->calls_.push_back({message, *data});
  }
  if (self->refuse) return FALSE;
  if (message == NIM_ADD && self->refuse_adds) return FALSE;
  return TRUE;
}

std::vector<ShellRecorder::Call> ShellRecorder::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool ShellRecorder::wait_for(DWORD message, std::size_t count, std::chrono::milliseconds limit) const {
  // The lock is released before each sleep, or record could not add the awaited call.
  for (auto until = std::chrono::steady_clock::now() + limit;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    {
      std::lock_guard lock(mutex_);
      if (static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
            return c.message == message;
          })) >= count) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

}  // namespace dashboard::testing
