// A temporary directory on POSIX is private: mode 0700.
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/private_dir.hpp"

namespace dashboard::platform {
namespace {

TEST(TempDir, LetsThisUserAloneIn) {
  TempDir dir("papyrn-chat-in-");
  EXPECT_TRUE(dashboard::testing::is_private_to_this_user(dir.path()));
}

}  // namespace
}  // namespace dashboard::platform
