// The Downloads folder of a freedesktop user, from the line of user-dirs.dirs
// that names it: a folder below $HOME or an absolute one counts, anything else
// (a relative path, a line of another shape, no file) gives ~/Downloads.
#include "platform/user_folders.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

namespace fs = std::filesystem;

// Each case writes its own user-dirs.dirs and asks again, so the answer must follow the file as it
// is now, not one remembered from an earlier call. In the escaped case the file holds \" and \$,
// which read as a plain quote and dollar sign: \$c stays the text $c and is not expanded.
TEST(DownloadsFolder, IsTheUserDirsLineWhenItIsValidElseHomeDownloads) {
  testing::TempDir dir;
  const fs::path home = dir / "home";
  const fs::path config = dir / "config";
  const struct {
    const char* name;
    std::optional<std::string> file;  // nothing: no user-dirs.dirs
    fs::path expected;
  } cases[] = {
      {"no file", std::nullopt, home / "Downloads"},
      {"quoted $HOME path", "XDG_DESKTOP_DIR=\"$HOME/바탕 화면\"\nXDG_DOWNLOAD_DIR=\"$HOME/다운로드\"\n", home / "다운로드"},
      {"absolute", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"/srv/받은 파일/\"\n", "/srv/받은 파일"},
      {"relative, invalid", "XDG_DOWNLOAD_DIR=\"Downloads2\"\n", home / "Downloads"},
      {"$HOME alone", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home},
      {"blanks and an escaped quote", "  XDG_DOWNLOAD_DIR = \"$HOME/a \\\"b\\\" \\$c\"\n", home / "a \"b\" $c"},
      {"not quoted", "XDG_DOWNLOAD_DIR=$HOME/Downloads2\n", home / "Downloads"},
      {"quote not closed", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads2\n", home / "Downloads"},
      {"commented out", "#XDG_DOWNLOAD_DIR=\"/srv/x\"\n", home / "Downloads"},
      {"another key that starts alike", "XDG_DOWNLOAD_DIRS=\"/srv/x\"\n", home / "Downloads"},
      {"the last valid line counts", "XDG_DOWNLOAD_DIR=\"/srv/a\"\nXDG_DOWNLOAD_DIR=\"rel\"\nXDG_DOWNLOAD_DIR=\"/srv/b\"\n",
       "/srv/b"},
      {"CR LF lines", "XDG_DOWNLOAD_DIR=\"$HOME/받은 문서\"\r\n", home / "받은 문서"},
  };
  testing::ScopedEnv home_env("HOME", home.string());
  testing::ScopedEnv config_env("XDG_CONFIG_HOME", config.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the case before; otherwise a case without a file would read the previous
    // one's line.
    fs::remove_all(config);
    if (c.file) testing::write_text(config / "user-dirs.dirs", *c.file);
    // Paths compare element by element and a trailing slash adds an empty element, so "/srv/받은
    // 파일/" has to lose its slash to be equal.
    EXPECT_EQ(downloads_folder(), c.expected);
  }
}

TEST(DownloadsFolder, ARelativeConfigHomeIsIgnoredForTheOneInHome) {
  testing::TempDir dir;
  const fs::path home = dir / "home";
  testing::write_text(home / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/다운로드\"\n");
  // A decoy: with the working directory set to dir, "relative" leads to this file, so following
  // the variable would give /srv/wrong.
  testing::write_text(dir / "relative" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/wrong\"\n");
  testing::ScopedEnv home_env("HOME", home.string());
  // The working directory belongs to the whole process, so it is saved here and put back before
  // dir is removed; later tests would otherwise start in a deleted directory.
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  {
    testing::ScopedEnv config_env("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(downloads_folder(), home / "다운로드");
  }
  fs::current_path(cwd);
}

}  // namespace
}  // namespace dashboard::platform
