// The notification-area icon's calls of the shell, recorded through its seam:
// what it adds, the balloon's texts within their fields' limits (cut as every
// notifier cuts them), the version that decides how its messages read, and
// that it goes again.
#include "platform/windows/notify_icon-windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wide.hpp"
#include "support/shell_recorder.hpp"

namespace dashboard::platform::detail {
namespace {

using testing::ShellRecorder;

// Checks the icon class against a window that is never shown, with a recorder in place of the
// shell, so the tests read the order and contents of recorded calls and not the screen. The
// fixture gives each of its tests a fresh window and recorder, and the test builds its own icon on
// them and takes it through add() and show_balloon(). Several checks pick calls by position, so
// one more or one fewer call by the icon shifts what they look at. The event cases at the end need
// neither window nor recorder.
class NotifyIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  // Runs after the test body, so an icon local to the test is destroyed while its window still
  // exists.
  void TearDown() override { ::DestroyWindow(window); }

  ShellRecorder shell;
  HWND window = nullptr;
};

TEST_F(NotifyIconTest, AddsItselfWithTipAndVersionShowsBalloonsAndGoes) {
  {
    NotifyIcon icon(window, "공문 감시");
    EXPECT_TRUE(shell.calls().empty()) << "nothing before add()";
    ASSERT_TRUE(icon.add());
    icon.show_balloon("새 공문 3건", "가정통신문 안내 외 2건");
    // A copy taken while the icon lives: add, set version, modify. The delete comes only when the
    // block ends.
    const std::vector<ShellRecorder::Call> calls = shell.calls();
    ASSERT_EQ(calls.size(), 3u);
    const auto& added = calls[0];
    EXPECT_EQ(added.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(added.data.hWnd, window);
    EXPECT_EQ(added.data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP), static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(added.data.uCallbackMessage, NOTIFY_ICON_MESSAGE);
    EXPECT_NE(added.data.hIcon, nullptr);
    EXPECT_EQ(testing::narrow(added.data.szTip), "공문 감시");
    EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(calls[1].data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
    const auto& balloon = calls[2];
    EXPECT_EQ(balloon.message, static_cast<DWORD>(NIM_MODIFY));
    // Equality, not a mask as for the add: the balloon may update nothing but its own texts, so
    // tip, icon and callback message stay as they were added.
    EXPECT_EQ(balloon.data.uFlags, static_cast<UINT>(NIF_INFO));
    // The shell knows an icon by its window and id together; another id would address another
    // icon.
    EXPECT_EQ(balloon.data.uID, added.data.uID);
    EXPECT_EQ(testing::narrow(balloon.data.szInfoTitle), "새 공문 3건");
    EXPECT_EQ(testing::narrow(balloon.data.szInfo), "가정통신문 안내 외 2건");
    EXPECT_NE(balloon.data.hBalloonIcon, nullptr);
  }
  const std::vector<ShellRecorder::Call> calls = shell.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(calls[3].data.hWnd, window);
}

TEST_F(NotifyIconTest, BalloonTextsFillTheirFieldsAtMost) {
  NotifyIcon icon(window, std::string(200, 't'));
  ASSERT_TRUE(icon.add());
  ASSERT_TRUE(icon.show_balloon(std::string(100, 'T'), std::string(400, 'x')));
  const std::vector<ShellRecorder::Call> calls = shell.calls();
  // szTip has room for 128 units, the last of them the terminator, so 127 of the 200 remain.
  EXPECT_EQ(std::wcslen(calls.front().data.szTip), 127u);
  const auto& balloon = calls.back();
  // The title field holds 63 units and a terminator: 62 letters and the ellipsis. The body holds
  // 255 in the same way: 254 and the ellipsis.
  EXPECT_EQ(std::wstring(balloon.data.szInfoTitle), std::wstring(62, L'T') + L"\u2026");
  EXPECT_EQ(std::wstring(balloon.data.szInfo), std::wstring(254, L'x') + L"\u2026");
}

// A shell that refuses (no notification area yet at log-in): nothing is
// shown and nothing taken away; a later add, after Explorer's start, works.
TEST_F(NotifyIconTest, RefusedIconShowsNoBalloonUntilAddedAgain) {
  NotifyIcon icon(window, "공문 감시");
  shell.refuse = true;
  EXPECT_FALSE(icon.add());
  EXPECT_FALSE(icon.added());
  // Counted after the failed add, so it does not matter how many calls that add made.
  const std::size_t tried = shell.calls().size();
  EXPECT_FALSE(icon.show_balloon("제목", "본문"));
  EXPECT_EQ(shell.calls().size(), tried) << "a balloon needs the icon";
  shell.refuse = false;
  EXPECT_TRUE(icon.add());
  EXPECT_TRUE(icon.show_balloon("제목", "본문"));
}

// The icon was known still (add() twice): it is brought up to date.
TEST_F(NotifyIconTest, AddingAKnownIconModifiesIt) {
  NotifyIcon icon(window, "공문 감시");
  ASSERT_TRUE(icon.add());
  shell.refuse_adds = true;
  EXPECT_TRUE(icon.add());
  // One before the last, because another call follows the modify, as the version call follows the
  // add in the first test.
  EXPECT_EQ(shell.calls().at(shell.calls().size() - 2).message, static_cast<DWORD>(NIM_MODIFY));
}

TEST(NotifyIconEvents, ReadTheVersionFourMessage) {
  struct {
    UINT event;
    NotifyIcon::Event expected;
  } cases[] = {
      {NIN_SELECT, NotifyIcon::Event::select},         {NIN_KEYSELECT, NotifyIcon::Event::select},
      {WM_CONTEXTMENU, NotifyIcon::Event::menu},       {NIN_BALLOONUSERCLICK, NotifyIcon::Event::balloon_click},
      {WM_MOUSEMOVE, NotifyIcon::Event::none},         {NIN_BALLOONTIMEOUT, NotifyIcon::Event::none},
      {WM_LBUTTONDBLCLK, NotifyIcon::Event::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // In version 4 messages the low word is the event and the high word the icon's id.
    // WM_CONTEXTMENU (0x7B) with id 1 arrives as 0x1007B, so comparing the whole value would match
    // no event.
    EXPECT_EQ(NotifyIcon::event_of(MAKELPARAM(c.event, 1)), c.expected);
  }
}

}  // namespace
}  // namespace dashboard::platform::detail
