// Which names are never documents, a browser's second download, and the
// names of kept copies.
#include "watcher/file_names.hpp"

#include <gtest/gtest.h>

#include "platform/paths.hpp"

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

// A kept copy's name, its converted text's ".txt" and a rewrite's temporary
// name must all fit the file system's 255; a name that leaves room is kept whole.
TEST(FileNames, KeptCopyNamesOfLongNamesFitWithRoomForWhatIsAddedLater) {
  const std::string hash = "0123456789abcdef";
  const std::size_t room = platform::MAX_FILE_NAME_LENGTH - KEPT_NAME_RESERVE;
  std::string korean;
  for (int i = 0; i < 85; ++i) korean += "공";  // 255 bytes, 85 UTF-16 units
  std::string fits(room - std::string(".0123456789ab.hwp").size(), 'a');
  static const struct {
    std::string name;
    std::string stem_start;  // what the kept name starts with
    std::string tail;        // and ends with
  } cases[] = {
      {std::string(251, 'a') + ".hwp", "aaaa", ".0123456789ab.hwp"},
      {korean + ".hwpx", "공공", ".0123456789ab.hwpx"},
      {fits + ".hwp", "aaaa", ".0123456789ab.hwp"},
      // An extension past 16 bytes is cut like the rest of the name.
      {"a." + std::string(250, 'x'), "a.xx", ".0123456789ab"},
  };
  for (const auto& c : cases) {
    for (int clash : {0, 1, 12}) {
      std::string kept = kept_copy_name(c.name, hash, clash);
      SCOPED_TRACE(c.name + " clash " + std::to_string(clash));
      EXPECT_LE(platform::file_name_length(kept), room) << kept;
      EXPECT_TRUE(kept.starts_with(c.stem_start)) << kept;
      std::string tail = c.tail;
      if (clash > 0) tail.insert(13, '~' + std::to_string(clash + 1));
      EXPECT_TRUE(kept.ends_with(tail)) << kept;
      // Cut at a character boundary: still a prefix of the name's own text.
      EXPECT_TRUE(c.name.starts_with(kept.substr(0, kept.size() - tail.size()))) << kept;
    }
  }
  // Whole where it fits, on each system by its own count.
  EXPECT_EQ(kept_copy_name(fits + ".hwp", hash), fits + ".0123456789ab.hwp");
  std::string korean_kept = kept_copy_name(korean + ".hwpx", hash);
  if (platform::file_name_length(korean + ".0123456789ab.hwpx") <= room) {
    EXPECT_EQ(korean_kept, korean + ".0123456789ab.hwpx");
  } else {
    EXPECT_LT(korean_kept.size(), korean.size());
  }
}

}  // namespace
}  // namespace dashboard::watcher
