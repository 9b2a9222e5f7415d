// Windows only: the notification area of a test, in place of the shell's. It
// records every Shell_NotifyIconW call that this process's icons make
// (through the icons' seam) and answers as told, until it goes.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace dashboard::testing {

class ShellRecorder {
 public:
  struct Call {
    DWORD message;
    NOTIFYICONDATAW data;
  };

  ShellRecorder();
  ~ShellRecorder();
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;

  std::vector<Call> calls() const;
  // Waits until `count` calls of `message` are recorded; false after `limit`.
  bool wait_for(DWORD message, std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Every call fails, as with no notification area.
  std::atomic<bool> refuse{false};
  // NIM_ADD fails, as for an icon the shell still knows.
  std::atomic<bool> refuse_adds{false};

 private:
  static BOOL WINAPI record(DWORD message, PNOTIFYICONDATAW data);

  mutable std::mutex mutex_;  // guards calls_
  std::vector<Call> calls_;
  BOOL(WINAPI* before_)(DWORD, PNOTIFYICONDATAW);
};

}  // namespace dashboard::testing
