// The memory cap on POSIX: RLIMIT_AS, soft and hard, so the process cannot
// raise it again; an mmap or brk past it fails and malloc returns null.
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

#include "platform/memory_limit.hpp"

namespace dashboard::platform {

void limit_memory(std::uint64_t bytes) {
  if constexpr (!MEMORY_LIMIT_AVAILABLE) return;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot limit the address space");
  }
}

}  // namespace dashboard::platform
