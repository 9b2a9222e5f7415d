// Which names are never documents, a browser's second download, and the
// names of kept copies.
#include "watcher/file_names.hpp"

#include <gtest/gtest.h>

namespace dashboard::watcher {
namespace {

// Three rules that work on names as plain strings are checked against tables and single examples;
// no file is created.
TEST(FileNames, IgnoredByNameAlone) {
  // Case does not matter, and tmp or part counts only as the last extension, so "tmp.hwp" and
  // "part 1.hwp" stay documents.
  static const struct {
    const char* name;
    bool ignored;
  } cases[] = {
      {"공문.hwp", false},     {"~$공문.hwp", true},       {".~lock.공문.hwp#", true}, {"공문.hwp.tmp", true},
      {"공문.HWP.TMP", true},  {"공문.pdf.crdownload", true}, {"공문.part", true},      {"공문.partial", true},
      {"공문.download", true}, {"Thumbs.db", true},         {"DESKTOP.INI", true},     {".hidden", true},
      {"tmp.hwp", false},      {"part 1.hwp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_ignored_name(c.name), c.ignored) << c.name;
}

TEST(FileNames, BrowserCopyNumberAndKeptCopyNames) {
  EXPECT_EQ(without_copy_number("공문 (1).hwp"), "공문.hwp");
  EXPECT_EQ(without_copy_number("공문 (12).hwp"), "공문.hwp");
  // A copy number needs a space before its bracket and stands at the end of the stem; other
  // brackets belong to the name.
  EXPECT_EQ(without_copy_number("공문(1).hwp"), "공문(1).hwp");
  EXPECT_EQ(without_copy_number("(학교-1 (본문) 기관) 안내.hwp"), "(학교-1 (본문) 기관) 안내.hwp");
  EXPECT_EQ(without_copy_number("공문 (1)"), "공문");
  const std::string hash = "0123456789abcdef";
  // The first 12 hash digits go before the extension. Argument 1 gives ~2, as the plain name
  // counts as the first.
  EXPECT_EQ(kept_copy_name("공문.hwp", hash), "공문.0123456789ab.hwp");
  EXPECT_EQ(kept_copy_name("공문.hwp", hash, 1), "공문.0123456789ab~2.hwp");
  EXPECT_EQ(kept_copy_name("README", hash), "README.0123456789ab");
}

}  // namespace
}  // namespace dashboard::watcher
