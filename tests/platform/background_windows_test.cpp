// The background program's window in this process, with the shell's icon
// calls recorded: its icon and menu, a second start's request, the
// installer's close and the end of the session, each reaching its hook. The
// window's class is one of the test's own, so that no other process finds it.
#include "platform/background.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/notify_icon-windows.hpp"
#include "support/shell_recorder.hpp"
#include "support/wide.hpp"
#include "support/wine.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;
using testing::ShellRecorder;

class BackgroundTest : public ::testing::Test {
 protected:
  BackgroundHooks hooks() {
    BackgroundHooks h;
    h.open = [this](const OpenRequest& r) {
      heard("open " + std::string(r.window ? "window " : "nothing ") + (r.document ? std::to_string(*r.document) : ""));
    };
    h.open_folder = [this] { heard("folder"); };
    h.quit = [this] { heard("quit"); };
    h.end_session = [this] {
      if (ask_reason) {
        wchar_t reason[256] = L"";
        DWORD size = 256;
        if (::ShutdownBlockReasonQuery(window(), reason, &size)) reason_shown = testing::narrow(reason);
      }
      heard("end");
    };
    h.log = [this](const std::string& line) { heard("log " + line); };
    return h;
  }
  void heard(const std::string& what) {
    std::lock_guard lock(mutex);
    events.push_back(what);
  }
  std::vector<std::string> heard_so_far() {
    std::lock_guard lock(mutex);
    return events;
  }
  HWND window() const { return ::FindWindowW(testing::wide(window_class).c_str(), nullptr); }
  LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return ::SendMessageW(window(), message, wparam, lparam);
  }

  ShellRecorder shell;
  const std::string window_class = "PapyrnBackgroundTest" + std::to_string(::GetCurrentProcessId());
  std::mutex mutex;
  std::vector<std::string> events;
  bool ask_reason = false;
  std::string reason_shown;
};

TEST_F(BackgroundTest, HiddenWindowOfItsClassWithTheIconUntilItGoes) {
  {
    Background background("공문 처리 대시보드: 공문 폴더를 지켜보는 중", "끝내는 중", hooks(), window_class.c_str());
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(window()));
    const std::vector<ShellRecorder::Call> calls = shell.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls[0].data.hWnd, window());
    EXPECT_EQ(testing::narrow(calls[0].data.szTip), "공문 처리 대시보드: 공문 폴더를 지켜보는 중");
    EXPECT_THROW(Background("again", "", {}, window_class.c_str()), std::runtime_error) << "one in a process";
  }
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(shell.calls().back().message, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(BackgroundTest, ASecondStartsRequestReachesOpen) {
  Background background("tip", "", hooks(), window_class.c_str());
  const OpenRequest requests[] = {{true, std::nullopt}, {true, 1782}, {false, std::nullopt}, {true, 999999999999999999}};
  for (const OpenRequest& request : requests) EXPECT_TRUE(hand_to_background(request, window_class.c_str()));
  EXPECT_EQ(heard_so_far(), (std::vector<std::string>{"open window ", "open window 1782", "open nothing ",
                                                      "open window 999999999999999999"}));
  EXPECT_FALSE(hand_to_background({true, std::nullopt}, "PapyrnNoSuchWindowClass"));
}

// Another program's WM_COPYDATA is not a request: it is refused and reaches
// no hook.
TEST_F(BackgroundTest, CopyDataThatIsNotARequestIsRefused) {
  Background background("tip", "", hooks(), window_class.c_str());
  struct {
    const char* name;
    ULONG_PTR kind;
    std::string bytes;
  } cases[] = {
      {"another kind", 0x1234, "w"},
      {"empty", 0x50415059, ""},
      {"neither w nor -", 0x50415059, "x12"},
      {"not a row id", 0x50415059, "w12x"},
      {"a row id past its range", 0x50415059, "w9999999999999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COPYDATASTRUCT data{c.kind, static_cast<DWORD>(c.bytes.size()), c.bytes.empty() ? nullptr : const_cast<char*>(c.bytes.data())};
    EXPECT_EQ(send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
  }
  EXPECT_TRUE(heard_so_far().empty());
}

// A click on the icon opens the dashboard; the menu (read from the open menu
// itself) has the three items, and its last one ends the program.
TEST_F(BackgroundTest, IconClickOpensAndTheMenuQuits) {
  Background background("tip", "", hooks(), window_class.c_str());
  send(detail::NOTIFY_ICON_MESSAGE, 0, MAKELPARAM(NIN_SELECT, 1));
  std::vector<std::string> items;
  std::thread user([&] {
    HWND menu = nullptr;
    for (int i = 0; i < 200 && menu == nullptr; ++i) {
      std::this_thread::sleep_for(25ms);
      menu = ::FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && !::IsWindowVisible(menu)) menu = nullptr;
    }
    if (menu == nullptr) return;
    HMENU handle = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; handle != nullptr && i < ::GetMenuItemCount(handle); ++i) {
      wchar_t text[64] = L"";
      if (::GetMenuStringW(handle, static_cast<UINT>(i), text, 64, MF_BYPOSITION) > 0) {
        items.push_back(testing::narrow(text));
      }
    }
    // The last item, as the keyboard reaches it.
    ::PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  });
  send(detail::NOTIFY_ICON_MESSAGE, MAKEWPARAM(100, 100), MAKELPARAM(WM_CONTEXTMENU, 1));
  user.join();
  EXPECT_EQ(items, (std::vector<std::string>{"대시보드 열기", "공문 폴더 열기", "끝내기"}));
  EXPECT_EQ(heard_so_far(), (std::vector<std::string>{"open window ", "quit"}));
}

// The installer's WM_CLOSE asks for the stop and leaves the window to the
// program, which ends it once stopped; end() from another thread ends run().
TEST_F(BackgroundTest, CloseAsksForTheStopAndEndFinishesTheLoop) {
  Background background("tip", "", hooks(), window_class.c_str());
  send(WM_CLOSE);
  EXPECT_NE(window(), nullptr);
  EXPECT_EQ(heard_so_far(), std::vector<std::string>{"quit"});
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    background.end();
  });
  background.run();
  stopper.join();
  EXPECT_EQ(window(), nullptr);
}

// Only an ending session stops it, with the reason shown while it finishes;
// the query, or a session that goes on after all, stops nothing.
TEST_F(BackgroundTest, OnlyAnEndingSessionStopsIt) {
  Background background("tip", "공문 기록을 마무리하고 있습니다", hooks(), window_class.c_str());
  EXPECT_EQ(send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(heard_so_far().empty());
  send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(heard_so_far(), std::vector<std::string>{"end"});
}

// Windows names the program, with its reason, while it finishes.
TEST_F(BackgroundTest, RealWindowsReasonShownWhileTheSessionEnds) {
  if (testing::running_under_wine()) GTEST_SKIP() << "needs real Windows: Wine has no ShutdownBlockReasonQuery";
  ask_reason = true;
  Background background("tip", "공문 기록을 마무리하고 있습니다", hooks(), window_class.c_str());
  send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(reason_shown, "공문 기록을 마무리하고 있습니다");
  EXPECT_EQ(heard_so_far(), std::vector<std::string>{"end"});
}

// At log-in the notification area may come after the program: the refusal
// is logged once, and Explorer's start brings the icon.
TEST_F(BackgroundTest, TheIconFollowsALateNotificationArea) {
  shell.refuse = true;
  Background background("tip", "", hooks(), window_class.c_str());
  const std::vector<std::string> logged = heard_so_far();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("log ", 0), 0u);
  shell.refuse = false;
  send(detail::NotifyIcon::taskbar_created());
  EXPECT_EQ(shell.calls().back().message, static_cast<DWORD>(NIM_SETVERSION));
  EXPECT_EQ(shell.calls().at(shell.calls().size() - 2).message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(heard_so_far().size(), 1u);
}

}  // namespace
}  // namespace dashboard::platform
