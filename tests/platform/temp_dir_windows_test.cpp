// A temporary directory on Windows is private: a protected access list whose
// one entry is this user. Wine keeps no access list of a directory (it makes
// one up from the Unix mode), so this runs on Windows itself only.
#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/private_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

TEST(RealWindowsTempDir, LetsThisUserAloneIn) {
  if (dashboard::testing::running_under_wine()) {
    GTEST_SKIP() << "needs real Windows: Wine keeps no access list of a directory, it makes one up from the Unix mode";
  }
  TempDir dir("papyrn-chat-in-");
  EXPECT_TRUE(dashboard::testing::is_private_to_this_user(dir.path()));
}

}  // namespace
}  // namespace dashboard::platform
