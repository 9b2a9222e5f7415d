// The console papyrn.exe and the end of the session, which Windows tells a
// console program that loaded user32 only through a window: its hidden
// window answers the query without stopping, and the ending session stops
// it as Ctrl+C does.
#include <windows.h>

#include "watcher/program_fixture.hpp"

using namespace std::chrono_literals;

namespace dashboard::watcher {
namespace {

using testing::WatcherProgram;

// The top-level window of class `window_class` that process `pid` made.
HWND window_of(int pid, const wchar_t* window_class) {
  struct Search {
    DWORD pid;
    const wchar_t* window_class;
    HWND found = nullptr;
  } search{static_cast<DWORD>(pid), window_class};
  for (int i = 0; i < 200 && search.found == nullptr; ++i) {
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          ::GetWindowThreadProcessId(window, &owner);
          wchar_t name[64] = L"";
          ::GetClassNameW(window, name, 64);
          if (owner != s->pid || std::wstring(name) != s->window_class) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(50ms);
  }
  return search.found;
}

TEST_F(WatcherProgram, AnEndingSessionStopsTheConsoleProgram) {
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다")) << output();
  HWND session = window_of(child->pid(), L"PapyrnConsoleSession");
  ASSERT_NE(session, nullptr) << "no window that hears the end of the session";
  EXPECT_FALSE(::IsWindowVisible(session));

  DWORD_PTR answer = FALSE;
  ASSERT_NE(::SendMessageTimeoutW(session, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer),
            0);
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  EXPECT_FALSE(child->wait(1s).has_value()) << "the query alone stops nothing";

  drop("공문.txt", "서울특별시교육청\n안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << output();
  // Windows waits for the answer; the program's end is the answer here.
  ::PostMessageW(session, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(child->wait(20s), 0);
  EXPECT_NE(output().find("papyrn을 마칩니다."), std::string::npos) << output();
}

}  // namespace
}  // namespace dashboard::watcher
