// The Windows notifier's calls of the shell, recorded: a balloon on an icon of
// its own (made with the first balloon, gone with the notifier) where the
// program shows none, else on the program's icon; a click on the balloon
// opening the last one's card; a notification area that refuses, said once.
#include "platform/notifier.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background.hpp"
#include "platform/windows/notify_icon-windows.hpp"
#include "support/shell_recorder.hpp"
#include "support/wide.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;
using testing::ShellRecorder;

struct Heard {
  std::mutex mutex;
  std::vector<std::string> clicks;
  std::vector<std::string> lines;

  NotifierHooks hooks() {
    return {[this](const std::string& card) {
              std::lock_guard lock(mutex);
              clicks.push_back(card);
            },
            [this](const std::string& line) {
              std::lock_guard lock(mutex);
              lines.push_back(line);
            }};
  }
  std::vector<std::string> clicks_after(std::size_t n, std::chrono::milliseconds limit = 5s) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      {
        std::lock_guard lock(mutex);
        if (clicks.size() >= n) return clicks;
      }
      std::this_thread::sleep_for(20ms);
    }
    std::lock_guard lock(mutex);
    return clicks;
  }
};

LPARAM event(UINT what) { return MAKELPARAM(what, 1); }

TEST(WindowsNotifier, OwnIconComesWithTheFirstBalloonAndGoesWithTheNotifier) {
  ShellRecorder shell;
  Heard heard;
  auto notifier = desktop_notifier(heard.hooks());
  EXPECT_TRUE(shell.calls().empty()) << "no icon before there is something to show";

  notifier->show({"새 공문 1건", "현장체험학습 안내", "한빛초등학교-1782"});
  notifier->show({"오늘 마감 1건", "정보공시 자료 제출", "서울교육청-55"});
  std::vector<ShellRecorder::Call> calls = shell.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(testing::narrow(calls[0].data.szTip), "공문 감시");
  const HWND own = calls[0].data.hWnd;
  ASSERT_TRUE(::IsWindow(own));
  EXPECT_FALSE(::IsWindowVisible(own));
  EXPECT_EQ(calls[2].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(testing::narrow(calls[2].data.szInfoTitle), "새 공문 1건");
  EXPECT_EQ(testing::narrow(calls[2].data.szInfo), "현장체험학습 안내");
  EXPECT_EQ(calls[3].message, static_cast<DWORD>(NIM_MODIFY)) << "one icon for every balloon";
  EXPECT_EQ(calls[3].data.hWnd, own);
  EXPECT_EQ(testing::narrow(calls[3].data.szInfoTitle), "오늘 마감 1건");

  // What the shell sends the icon's window when the user clicks.
  ::PostMessageW(own, detail::NOTIFY_ICON_MESSAGE, 0, event(NIN_BALLOONUSERCLICK));
  ::PostMessageW(own, detail::NOTIFY_ICON_MESSAGE, 0, event(NIN_SELECT));
  ::PostMessageW(own, detail::NOTIFY_ICON_MESSAGE, 0, event(NIN_BALLOONTIMEOUT));
  EXPECT_EQ(heard.clicks_after(2), (std::vector<std::string>{"서울교육청-55", ""}))
      << "the balloon opens the last one's card, the icon the dashboard";

  notifier.reset();
  calls = shell.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(calls.back().data.hWnd, own);
  EXPECT_FALSE(::IsWindow(own));
  EXPECT_TRUE(heard.lines.empty());
}

TEST(WindowsNotifier, ARefusedBalloonIsSaidOnceInTheLog) {
  ShellRecorder shell;
  shell.refuse = true;
  Heard heard;
  auto notifier = desktop_notifier(heard.hooks());
  for (int i = 0; i < 3; ++i) notifier->show({"새 공문 1건", "안내", "k"});
  ASSERT_EQ(heard.lines.size(), 1u);
  EXPECT_NE(heard.lines[0].find("알림"), std::string::npos) << heard.lines[0];
  // The notification area comes (Explorer started late): balloons follow.
  shell.refuse = false;
  notifier->show({"새 공문 1건", "안내", "k"});
  EXPECT_EQ(shell.calls().back().message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(heard.lines.size(), 1u);
}

// In the background program the balloon is its icon's, and a click on it
// reaches the notifier through the program's window.
TEST(WindowsNotifier, TheProgramsIconCarriesTheBalloonWhenThereIsOne) {
  ShellRecorder shell;
  Heard heard;
  const std::string window_class = "PapyrnBackgroundTest" + std::to_string(::GetCurrentProcessId());
  Background background("공문 처리 대시보드", "끝내는 중", {}, window_class.c_str());
  ASSERT_EQ(shell.calls().size(), 2u);  // its icon and the icon's version
  const HWND program = shell.calls()[0].data.hWnd;

  auto notifier = desktop_notifier(heard.hooks());
  notifier->show({"새 공문 2건", "안내 외 1건", "한빛초등학교-1782"});
  std::vector<ShellRecorder::Call> calls = shell.calls();
  ASSERT_EQ(calls.size(), 3u) << "no icon of the notifier's own";
  EXPECT_EQ(calls[2].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(calls[2].data.hWnd, program);
  EXPECT_EQ(testing::narrow(calls[2].data.szInfo), "안내 외 1건");

  ::PostMessageW(program, detail::NOTIFY_ICON_MESSAGE, 0, event(NIN_BALLOONUSERCLICK));
  background.end();
  background.run();
  EXPECT_EQ(heard.clicks_after(1), std::vector<std::string>{"한빛초등학교-1782"});
}

}  // namespace
}  // namespace dashboard::platform
