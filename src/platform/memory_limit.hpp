// A cap on the memory of the calling process, for a worker that runs a library
// which cannot be interrupted on input that may ask for any amount: past the
// cap an allocation fails (and the library gives up) instead of the machine
// swapping. Once set, the cap holds until the process ends.
#pragma once

#include <cstdint>

namespace dashboard::platform {

// False in a build with AddressSanitizer or ThreadSanitizer: they reserve
// terabytes of address space up front, so a cap on it would stop the process
// before it starts; limit_memory then does nothing.
inline constexpr bool MEMORY_LIMIT_AVAILABLE =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// Caps the process at `bytes`: its address space on POSIX (RLIMIT_AS, which
// counts what is mapped already, the program and its libraries too), its
// committed memory on Windows (a Job object it joins; jobs nest from Windows 8
// on, so this works inside the job of a command runner). Throws
// std::system_error when the system refuses.
void limit_memory(std::uint64_t bytes);

}  // namespace dashboard::platform
