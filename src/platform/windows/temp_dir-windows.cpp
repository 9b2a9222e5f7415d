// Temporary directories on Windows: a random name below GetTempPathW's
// directory, made by CreateDirectoryW with a security descriptor that lets this
// user alone in (the twin of mkdtemp's mode 0700).
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/paths.hpp"
#include "platform/secure_random.hpp"
#include "platform/temp_dir.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {
namespace {

// A killed program's files close a moment after it has ended, and a virus
// scanner holds a new file for as long as it reads it (a second or more on a
// busy school PC); until then they cannot be removed. So the removal tries
// again, ever less often, for a few seconds.
constexpr std::chrono::milliseconds REMOVAL_PATIENCE{5000};
constexpr std::chrono::milliseconds FIRST_REMOVAL_PAUSE{10};
constexpr std::chrono::milliseconds LONGEST_REMOVAL_PAUSE{250};
constexpr int NAME_ATTEMPTS = 100;

std::string random_part() {
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[8];
  fill_secure_random(bytes, sizeof bytes);
  std::string part;
  for (unsigned char b : bytes) part += LETTERS[b % (sizeof LETTERS - 1)];
  return part;
}

// "D:P(A;OICI;FA;;;<user>)": full access for the user who runs this, inherited
// by everything inside, and nothing for anyone else.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
      throw detail::last_win32_error("cannot read this process's user");
    }
    detail::UniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<unsigned char[]>(size);  // new[] is aligned for TOKEN_USER
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) {
      throw detail::last_win32_error("cannot read this process's user");
    }
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      throw detail::last_win32_error("cannot read this process's user");
    }
    std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      throw detail::last_win32_error("cannot make a private security descriptor");
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~OwnerOnly() { ::LocalFree(descriptor_); }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

TempDir::TempDir(std::string_view prefix) {
  const std::filesystem::path root = std::filesystem::temp_directory_path();
  OwnerOnly security;
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    std::filesystem::path candidate =
        root / path_from_utf8(std::string(prefix) + std::to_string(::GetCurrentProcessId()) + "-" + random_part());
    if (::CreateDirectoryW(candidate.c_str(), security.get())) {
      path_ = std::move(candidate);
      return;
    }
    DWORD code = ::GetLastError();
    if (code != ERROR_ALREADY_EXISTS) {
      throw detail::win32_error(code, "cannot create a temporary directory " + path_to_utf8(candidate));
    }
  }
  throw detail::win32_error(ERROR_ALREADY_EXISTS, "cannot create a temporary directory in " + path_to_utf8(root));
}

TempDir::~TempDir() {
  const auto give_up = std::chrono::steady_clock::now() + REMOVAL_PATIENCE;
  std::chrono::milliseconds pause = FIRST_REMOVAL_PAUSE;
  for (;;) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (!ec || std::chrono::steady_clock::now() >= give_up) return;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, LONGEST_REMOVAL_PAUSE);
  }
}

namespace detail {

// The user's own temporary directory holds nobody else's; a reparse point (a
// junction or a link) is never taken for a directory of ours.
bool is_own_directory(const std::filesystem::path& path) noexcept {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace detail

}  // namespace dashboard::platform
