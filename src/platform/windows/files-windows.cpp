// File operations on Windows. Every file is opened for reading with read, write
// and delete sharing, so that a reader never stands in a writer's way for
// longer than its read. Replacement writes a new file beside the target and
// moves it over the target with absolute names; while a reader still holds the
// target open the move is refused, so it is tried again for as long as the
// caller's patience allows. A file that another program keeps open without
// sharing it (a spreadsheet program with an open CSV) is reported as such. An
// append that fails is cut back to the old length; the change lock is
// LockFileEx on a lock file, released by the system if the process dies.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {
namespace {

using detail::UniqueHandle;

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::chrono::milliseconds REPLACE_RETRY_PAUSE{2};

bool held_by_another_program(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// FileInUse for the codes a file held open by another program gives, else a
// plain error. Access denied counts too: a move over a file open without
// delete sharing is refused with it.
[[noreturn]] void throw_io_error(const std::string& what, const std::filesystem::path& path, DWORD code) {
  std::string message = what + " " + path_to_utf8(path) + ": " + detail::win32_message(code);
  if (held_by_another_program(code)) throw FileInUse(message, path);
  throw std::runtime_error(message);
}

std::runtime_error io_error(const std::string& what, const std::filesystem::path& path, DWORD code) {
  return std::runtime_error(what + " " + path_to_utf8(path) + ": " + detail::win32_message(code));
}

void write_all(HANDLE file, std::string_view data, const std::filesystem::path& path) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr)) throw_io_error("cannot write", path, ::GetLastError());
    data.remove_prefix(written);
  }
}

// Moves `from` over `to`; returns 0 or the error code of the last attempt.
DWORD move_over(const std::filesystem::path& from, const std::filesystem::path& to, bool durable,
                std::chrono::milliseconds patience) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return 0;
    DWORD code = ::GetLastError();
    if (!held_by_another_program(code) || std::chrono::steady_clock::now() >= give_up) return code;
    std::this_thread::sleep_for(REPLACE_RETRY_PAUSE);
  }
}

std::string read_all(HANDLE file, std::size_t max_bytes, const std::filesystem::path& path) {
  std::string out;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    out.reserve(static_cast<std::size_t>(std::min<unsigned long long>(size.QuadPart, max_bytes)));
  }
  char buffer[65536];
  while (out.size() < max_bytes) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, max_bytes - out.size()));
    if (!::ReadFile(file, buffer, want, &n, nullptr)) throw_io_error("cannot read", path, ::GetLastError());
    if (n == 0) break;
    out.append(buffer, n);
  }
  return out;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw_io_error("cannot open", path, code);
  }
  return read_all(file.get(), max_bytes, path);
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link or a junction itself instead of
// what it points to; a reparse point of another kind (a cloud placeholder)
// opens as the file it stands for. A directory needs FILE_FLAG_BACKUP_SEMANTICS
// to open at all, so it fails here.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!file) {
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (code == ERROR_ACCESS_DENIED && std::filesystem::is_directory(system_path(path))) {
      throw NotRegularFile("not a regular file (a folder): " + path_to_utf8(path));
    }
    throw_io_error("cannot open", path, code);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    throw NotRegularFile("not a regular file: " + path_to_utf8(path));
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    throw io_error("cannot look at", path, ::GetLastError());
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
       (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))) {
    throw NotRegularFile("not a regular file (a link): " + path_to_utf8(path));
  }
  return read_all(file.get(), max_bytes, path);
}

void truncate_file(const std::filesystem::path& path, std::uint64_t length) {
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw_io_error("cannot open", path, ::GetLastError());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) throw io_error("cannot look at", path, ::GetLastError());
  if (static_cast<std::uint64_t>(size.QuadPart) <= length) return;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get())) {
    throw io_error("cannot cut", path, ::GetLastError());
  }
}

void replace_file(const std::filesystem::path& path, std::string_view data, bool durable,
                  std::chrono::milliseconds patience) {
  static std::atomic<unsigned long> counter{0};
  // The move needs absolute names.
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  const std::filesystem::path target = system_path(absolute);
  std::filesystem::path tmp = absolute;
  tmp += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
  tmp = system_path(tmp);
  {
    UniqueHandle file(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw io_error("cannot create", tmp, ::GetLastError());
    try {
      write_all(file.get(), data, tmp);
      if (durable && !::FlushFileBuffers(file.get())) throw io_error("cannot flush", tmp, ::GetLastError());
    } catch (...) {
      file.reset();
      ::DeleteFileW(tmp.c_str());
      throw;
    }
  }
  if (DWORD code = move_over(tmp, target, durable, patience); code != 0) {
    ::DeleteFileW(tmp.c_str());
    throw_io_error("cannot replace", path, code);
  }
}

void append_file(const std::filesystem::path& path, std::string_view data) {
  UniqueHandle file(::CreateFileW(system_path(path).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
  if (!file) throw_io_error("cannot open", path, ::GetLastError());
  LARGE_INTEGER old_length{};
  if (!::GetFileSizeEx(file.get(), &old_length) ||
      !::SetFilePointerEx(file.get(), old_length, nullptr, FILE_BEGIN)) {
    throw io_error("cannot seek in", path, ::GetLastError());
  }
  try {
    write_all(file.get(), data, path);
  } catch (...) {
    if (::SetFilePointerEx(file.get(), old_length, nullptr, FILE_BEGIN)) ::SetEndOfFile(file.get());
    throw;
  }
}

std::string with_native_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

namespace detail {

std::intptr_t lock_file_exclusive(const std::filesystem::path& lock_path) {
  UniqueHandle file(::CreateFileW(system_path(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw io_error("cannot open", lock_path, ::GetLastError());
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    throw io_error("cannot lock", lock_path, ::GetLastError());
  }
  return reinterpret_cast<std::intptr_t>(file.release());
}

void unlock_file(std::intptr_t handle) noexcept {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  OVERLAPPED whole_file{};
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole_file);
  ::CloseHandle(file);
}

}  // namespace detail

}  // namespace dashboard::platform
