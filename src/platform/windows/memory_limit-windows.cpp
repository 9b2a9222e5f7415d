// The memory cap on Windows: a Job object whose process memory limit is the
// cap, which the process assigns itself to. Its handle stays open for the
// process's life, so the job and its limit last as long as the process.
#include <windows.h>

#include "platform/memory_limit.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"

namespace dashboard::platform {

void limit_memory(std::uint64_t bytes) {
  if constexpr (!MEMORY_LIMIT_AVAILABLE) return;
  static detail::UniqueHandle job;
  detail::UniqueHandle created(::CreateJobObjectW(nullptr, nullptr));
  if (!created) throw detail::last_win32_error("cannot create a job object for the memory limit");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  info.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
  if (!::SetInformationJobObject(created.get(), JobObjectExtendedLimitInformation, &info, sizeof info)) {
    throw detail::last_win32_error("cannot set the memory limit of a job object");
  }
  if (!::AssignProcessToJobObject(created.get(), ::GetCurrentProcess())) {
    throw detail::last_win32_error("cannot put the process in its memory-limit job");
  }
  job = std::move(created);
}

}  // namespace dashboard::platform
