// On POSIX no folder is unsafe for the state by itself; paths compare byte for byte.
#include "platform/state_folders.hpp"

namespace dashboard::platform {

UnsafeStateFolders unsafe_state_folders() { return {}; }

bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code ec;
  const auto a = std::filesystem::absolute(inner, ec).lexically_normal();
  const auto b = std::filesystem::absolute(outer, ec).lexically_normal();
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // the empty last element of a folder written with a trailing slash
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace dashboard::platform
