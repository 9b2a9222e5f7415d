// The last whole line is what a refused start shows in its message box: the
// line before an unfinished one, without its line end, long ones cut.
#include "watcher/last_line.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace dashboard::watcher {
namespace {

TEST(LastLine, KeepsTheLastLineThatEnded) {
  struct {
    const char* name;
    std::vector<std::string> writes;
    std::string expected;
  } cases[] = {
      {"nothing yet", {}, ""},
      {"no line end yet", {"다른 papyrn이"}, ""},
      {"one line", {"공문 폴더를 지켜봅니다\n"}, "공문 폴더를 지켜봅니다"},
      {"the later of two", {"첫 줄\n", "둘째 줄\n"}, "둘째 줄"},
      {"written in pieces", {"다른 papyrn이 ", "이미 같은 상태 폴더를", " 쓰고 있습니다\n"},
       "다른 papyrn이 이미 같은 상태 폴더를 쓰고 있습니다"},
      {"an unfinished line after", {"끝난 줄\n", "아직"}, "끝난 줄"},
      {"CR LF", {"윈도 줄\r\n"}, "윈도 줄"},
      {"an empty line last", {"앞 줄\n", "\n"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LastLine last;
    for (const std::string& w : c.writes) last << w;
    last.flush();
    EXPECT_EQ(last.text(), c.expected);
  }
}

TEST(LastLine, AVeryLongLineKeepsItsBeginning) {
  LastLine last;
  last << std::string(LastLine::MOST_BYTES + 100, 'x') << "\n";
  EXPECT_EQ(last.text(), std::string(LastLine::MOST_BYTES, 'x'));
}

// Lines come from the watcher's threads while the program's main thread reads.
TEST(LastLine, ReadWhileAnotherThreadWrites) {
  LastLine last;
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) last << "줄 " << i << "\n";
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string seen = last.text();
    EXPECT_TRUE(seen.empty() || seen.rfind("줄 ", 0) == 0) << seen;
  }
  writer.join();
  EXPECT_EQ(last.text(), "줄 1999");
}

}  // namespace
}  // namespace dashboard::watcher
