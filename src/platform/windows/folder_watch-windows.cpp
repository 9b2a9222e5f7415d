// Folder events on Windows: an overlapped ReadDirectoryChangesW on each folder,
// each with an event of its own, and one more event for wake(), all waited on
// together. A notice that the buffer overflowed counts as a change like any.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/folder_watch.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {

namespace {

constexpr DWORD NOTIFY_FILTER =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

struct Folder {
  detail::UniqueHandle directory;
  detail::UniqueHandle event;
  OVERLAPPED overlapped{};
  alignas(DWORD) char buffer[16384];
  bool pending = false;

  bool listen() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    pending = ::ReadDirectoryChangesW(directory.get(), buffer, sizeof buffer, FALSE, NOTIFY_FILTER, nullptr,
                                      &overlapped, nullptr) != 0;
    return pending;
  }
};

}  // namespace

struct FolderWatch::State {
  std::vector<std::unique_ptr<Folder>> folders;
  detail::UniqueHandle wake_event{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

FolderWatch::FolderWatch(const std::vector<std::filesystem::path>& folders) : state_(std::make_unique<State>()) {
  for (const auto& path : folders) {
    auto folder = std::make_unique<Folder>();
    folder->directory = detail::UniqueHandle(
        ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    folder->event = detail::UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!folder->directory || !folder->event || !folder->listen()) continue;
    state_->folders.push_back(std::move(folder));
    // MAXIMUM_WAIT_OBJECTS holds the wake event too.
    if (state_->folders.size() == MAXIMUM_WAIT_OBJECTS - 1) break;
  }
}

FolderWatch::~FolderWatch() {
  for (auto& folder : state_->folders) {
    if (!folder->pending) continue;
    ::CancelIoEx(folder->directory.get(), &folder->overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(folder->directory.get(), &folder->overlapped, &ignored, TRUE);
  }
}

bool FolderWatch::wait(std::chrono::milliseconds timeout) {
  std::vector<HANDLE> handles;
  for (auto& folder : state_->folders) handles.push_back(folder->event.get());
  handles.push_back(state_->wake_event.get());
  DWORD ms = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, INFINITE - 1));
  DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, ms);
  if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return false;
  bool changed = false;
  // Take every folder that has news, not only the first one signalled.
  for (auto& folder : state_->folders) {
    if (!folder->pending) {
      folder->listen();
      continue;
    }
    DWORD bytes = 0;
    if (!::GetOverlappedResult(folder->directory.get(), &folder->overlapped, &bytes, FALSE) &&
        ::GetLastError() == ERROR_IO_INCOMPLETE) {
      continue;
    }
    // Finished, overflowed (no bytes) or failed: in every case a look is due.
    changed = true;
    ::ResetEvent(folder->event.get());
    folder->listen();
  }
  return changed;
}

void FolderWatch::wake() { ::SetEvent(state_->wake_event.get()); }

std::size_t FolderWatch::watched() const { return state_->folders.size(); }

// ReadDirectoryChangesW tells of no close; the share probe says whether a
// writer still holds the file.
FolderWatch::Writer FolderWatch::writer(const std::filesystem::path&) const { return Writer::unknown; }

}  // namespace dashboard::platform
