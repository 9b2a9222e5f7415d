// The watcher's log file: each line with its date and time, whole even when
// threads write at once, the console given the line as it stands, a file that
// is rotated before it passes its limit, and a folder that cannot be written
// that costs only the file.
#include "watcher/log_file.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The line without its "YYYY-MM-DD HH:MM:SS  " prefix; fails the test when the
// prefix is not there.
std::string without_stamp(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  )");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
  return m.empty() ? line : line.substr(static_cast<std::size_t>(m.length(0)));
}

TEST(LogFile, AppendsEachLineWithItsTimeAndGivesTheConsoleTheLineAsItStands) {
  testing::TempDir dir;
  testing::write_text(log_file_path(dir.path()), "2027-01-03 18:00:00  어제의 줄\n");
  std::ostringstream console;
  {
    auto log = open_log_stream(dir.path(), &console);
    *log << "공문 폴더를 지켜봅니다: " << 1 << std::endl;
    *log << "반쪽 ";
    *log << "줄\n";
    *log << "끝나지 않은 줄";
    EXPECT_EQ(lines_of(testing::read_text(log_file_path(dir.path()))).size(), 3u)
        << "a line reaches the file at its line end, not before";
  }
  EXPECT_EQ(console.str(), "공문 폴더를 지켜봅니다: 1\n반쪽 줄\n끝나지 않은 줄\n");
  auto lines = lines_of(testing::read_text(log_file_path(dir.path())));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2027-01-03 18:00:00  어제의 줄") << "a new start appends";
  EXPECT_EQ(without_stamp(lines[1]), "공문 폴더를 지켜봅니다: 1");
  EXPECT_EQ(without_stamp(lines[2]), "반쪽 줄");
  EXPECT_EQ(without_stamp(lines[3]), "끝나지 않은 줄") << "the stream's end writes what is left";
}

TEST(LogFile, LinesOfThreadsWritingAtOnceStayWhole) {
  testing::TempDir dir;
  constexpr int THREADS = 8, LINES = 300;
  {
    auto log = open_log_stream(dir.path(), nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&log, t] {
        // Several pieces a line, no lock of the caller's around them.
        for (int i = 0; i < LINES; ++i) *log << "thread " << t << " line " << i << " end\n";
      });
    }
    for (auto& thread : threads) thread.join();
  }
  std::set<std::string> seen;
  for (const std::string& line : lines_of(testing::read_text(log_file_path(dir.path())))) {
    std::string text = without_stamp(line);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(thread \d line \d+ end)"))) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(THREADS * LINES));
}

TEST(LogFile, RotatesBeforeALineWouldPassTheLimitKeepingOneOlderFile) {
  testing::TempDir dir;
  const fs::path log = log_file_path(dir.path());
  const fs::path older = dir / "papyrn.log.1";
  const std::string filler(1000, 'x');
  auto stream = open_log_stream(dir.path(), nullptr);
  // Enough lines for the file to be rotated twice.
  const int lines = static_cast<int>(LOG_FILE_LIMIT * 5 / 2 / (filler.size() + 30));
  for (int i = 0; i < lines; ++i) *stream << i << " " << filler << "\n";
  ASSERT_TRUE(fs::exists(older));
  EXPECT_LE(fs::file_size(log), LOG_FILE_LIMIT);
  EXPECT_LE(fs::file_size(older), LOG_FILE_LIMIT);
  EXPECT_GT(fs::file_size(older), LOG_FILE_LIMIT - filler.size() - 100) << "rotated only when full";
  // The two files hold the newest lines in order, none lost or cut at the seam.
  auto kept = lines_of(testing::read_text(older));
  for (const std::string& line : lines_of(testing::read_text(log))) kept.push_back(line);
  ASSERT_FALSE(kept.empty());
  const int first = std::stoi(without_stamp(kept.front()));
  EXPECT_GT(first, 0) << "the oldest lines went with the second rotation";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(without_stamp(kept[i]), std::to_string(first + static_cast<int>(i)) + " " + filler);
  }
  EXPECT_EQ(first + static_cast<int>(kept.size()), lines);
}

TEST(LogFile, AFolderThatCannotBeWrittenLeavesTheConsoleItsLines) {
  testing::TempDir dir;
  testing::write_text(dir / "not-a-folder", "");
  const fs::path state = dir / "not-a-folder" / "state";
  std::ostringstream console;
  auto log = open_log_stream(state, &console);
  *log << "첫 줄" << std::endl;
  *log << "둘째 줄" << std::endl;
  const std::string shown = console.str();
  EXPECT_EQ(shown.find("첫 줄\n"), 0u) << shown;
  EXPECT_NE(shown.find("둘째 줄\n"), std::string::npos) << shown;
  EXPECT_EQ(lines_of(shown).size(), 3u) << "the failure is said once: " << shown;
  EXPECT_NE(shown.find("로그 파일에 쓰지 못했습니다"), std::string::npos) << shown;
  EXPECT_FALSE(fs::exists(state));
}

}  // namespace
}  // namespace dashboard::watcher
