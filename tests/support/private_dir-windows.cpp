// A private directory on Windows: its access list is protected from what the
// parent passes down and holds one entry, which allows this process's user.
#include <windows.h>

#include <aclapi.h>

#include <string>

#include "support/private_dir.hpp"

namespace dashboard::testing {

// Reads the directory's access list and compares its single entry with the user in this process's
// token. A failing system call gives false, as a list that does not match does. The list and its
// entry point into the descriptor, which is therefore freed last.
bool is_private_to_this_user(const std::filesystem::path& dir) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoW(dir.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool only_me = false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  HANDLE token = nullptr;
  // A null list grants everyone access, so it must fail here. The protected flag shows that the
  // parent's entries are not inherited.
  if (dacl != nullptr && dacl->AceCount == 1 && ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
      (control & SE_DACL_PROTECTED) && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // The first query supplies just the size, as a user's SID varies in length.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    void* ace = nullptr;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) && ::GetAce(dacl, 0, &ace)) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      // The type is tested first, because SidStart is where the SID begins in an entry of this
      // type.
      only_me = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                ::EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return only_me;
}

}  // namespace dashboard::testing
