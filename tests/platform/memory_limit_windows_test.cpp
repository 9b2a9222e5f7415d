// The memory cap on Windows: a job object that limits each process's committed
// memory, with the calling process in it. Wine accepts such a limit but neither
// enforces it nor reports it back, so this runs on real Windows only (as does
// the PDF test of a cap too small for the document).
#include "platform/memory_limit.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

TEST(RealWindowsMemoryLimit, PutsTheProcessInAJobThatCapsEachProcess) {
  if (testing::running_under_wine()) GTEST_SKIP() << "needs real Windows: Wine reports no job's memory limit";
  // Far above what this test process uses: the cap stays until it ends.
  constexpr std::uint64_t cap = std::uint64_t{48} << 30;
  limit_memory(cap);
  BOOL in_job = FALSE;
  ASSERT_TRUE(::IsProcessInJob(::GetCurrentProcess(), nullptr, &in_job));
  EXPECT_TRUE(in_job);
  // The job of the calling process; of nested jobs, the innermost.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  ASSERT_TRUE(::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info, sizeof info, nullptr))
      << ::GetLastError();
  EXPECT_NE(info.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY, 0u);
  EXPECT_EQ(info.ProcessMemoryLimit, cap);
}

}  // namespace
}  // namespace dashboard::platform
