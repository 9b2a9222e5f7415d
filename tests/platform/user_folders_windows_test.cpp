// The Downloads folder on Windows is the shell's known folder: an absolute
// path, named as the profile names it (Wine's prefix and a fresh profile
// alike), and asking for it makes nothing.
#include "platform/user_folders.hpp"

#include <gtest/gtest.h>

namespace dashboard::platform {
namespace {

TEST(DownloadsFolder, IsTheKnownFolderOfTheProfile) {
  const std::filesystem::path folder = downloads_folder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_EQ(folder.filename(), "Downloads") << folder;
}

}  // namespace
}  // namespace dashboard::platform
