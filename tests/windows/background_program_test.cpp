// papyrn-background.exe under Wine, as a user meets it: it watches and serves
// with no console, writing its lines to papyrn.log; a second start hands its
// request to it (the dashboard's window, here a fake papyrn-dashboard.exe
// beside a copy of the program, records how it was started); the installer's
// close and the end of the session end it, the latter after the document in
// hand with the AI call stopped; a refused start says why in a message box and
// in the log. Its icon's and balloons' calls are the platform tests'.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/paths.hpp"
#include "store/document_store.hpp"
#include "support/env.hpp"
#include "support/fake_tool.hpp"
#include "support/http_client.hpp"
#include "support/process_probe.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"
#include "support/wide.hpp"

namespace dashboard::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::path_to_utf8;

// The top-level windows of class `window_class` that process `pid` made.
std::vector<HWND> windows_of(int pid, const wchar_t* window_class) {
  struct Search {
    DWORD pid;
    const wchar_t* window_class;
    std::vector<HWND> found;
  } search{static_cast<DWORD>(pid), window_class, {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = L"";
        ::GetClassNameW(window, name, 64);
        if (owner == s->pid && std::wstring(name) == s->window_class) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND wait_for_window_of(int pid, const wchar_t* window_class, std::chrono::milliseconds limit = 30s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    std::vector<HWND> found = windows_of(pid, window_class);
    if (!found.empty()) return found.front();
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

std::string window_text(HWND window);

// The program's message box: a visible dialog with a title (Wine keeps other,
// hidden dialogs of a process too).
HWND wait_for_message_box(int pid, std::chrono::milliseconds limit = 30s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    for (HWND dialog : windows_of(pid, L"#32770")) {
      if (::IsWindowVisible(dialog) && !window_text(dialog).empty()) return dialog;
    }
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

std::string window_text(HWND window) {
  wchar_t text[2048] = L"";
  DWORD_PTR n = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &n)) {
    return {};
  }
  return narrow(std::wstring(text, n));
}

// The message box's own text: the one of its Static controls that has text.
std::string message_of(HWND box) {
  for (HWND control = ::FindWindowExW(box, nullptr, L"Static", nullptr); control != nullptr;
       control = ::FindWindowExW(box, control, L"Static", nullptr)) {
    std::string text = window_text(control);
    if (!text.empty()) return text;
  }
  return {};
}

class BackgroundProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!get_env("DISPLAY")) GTEST_SKIP() << "Wine needs an X display (Xvfb) for a program's windows";
    // A copy of the program, so that the window entry beside it is the fake.
    fs::create_directories(bin);
    fs::copy_file(fs::path(DASHBOARD_BIN_DIR) / "papyrn-background.exe", bin / "papyrn-background.exe");
    install_fake_tool(bin, "papyrn-dashboard", "mark " + path_to_utf8(dir / "window-") + "\nlog-args-to WINDOW_ARGS\n");
    fs::create_directories(inbox);
    // Every state file in `state`: the copy runs from a temporary folder,
    // where state below the program is refused.
    env = console_server_env(state, port, dir / "opener");
    env["PAPYRN_WATCH_DIR"] = path_to_utf8(inbox);
    env["PAPYRN_AI_ANALYSIS"] = "0";
    env["WINDOW_ARGS"] = path_to_utf8(dir / "window-args.log");
  }

  std::unique_ptr<Subprocess> start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{path_to_utf8(bin / "papyrn-background.exe")};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Subprocess>(argv, env);
  }

  std::string log() { return read_text(state / "papyrn.log"); }
  bool wait_for_log(const std::string& text, std::chrono::milliseconds limit = 30s) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // How often the window entry was started.
  std::size_t windows_started() {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = path_to_utf8(entry.path().filename());
      if (name.starts_with("window-") && name != "window-args.log") ++n;
    }
    return n;
  }
  bool wait_for_windows_started(std::size_t n) {
    for (int i = 0; i < 400 && windows_started() < n; ++i) std::this_thread::sleep_for(50ms);
    return windows_started() >= n;
  }
  std::vector<store::DocumentRow> wait_for_rows(std::size_t n) {
    std::vector<store::DocumentRow> rows;
    for (int i = 0; i < 600; ++i, std::this_thread::sleep_for(100ms)) {
      try {
        if (fs::exists(state / "dashboard.db") && (rows = store::list_documents(state / "dashboard.db")).size() >= n) {
          break;
        }
      } catch (const std::exception&) {
        // Locked by the watcher for the moment.
      }
    }
    return rows;
  }
  void drop(const std::string& name, const std::string& text) {
    write_text(dir / "staged", text);
    fs::rename(dir / "staged", inbox / platform::path_from_utf8(name));
  }

  TempDir dir;
  fs::path bin = dir / "bin";
  fs::path inbox = dir / "inbox";
  fs::path state = dir / "state";
  int port = free_port();
  Environment env;
};

TEST_F(BackgroundProgram, WatchesWithoutAConsoleAndASecondStartHandsItsRequestOver) {
  auto program = start({"--open"});
  HWND window = wait_for_window_of(program->pid(), L"PapyrnBackground");
  ASSERT_NE(window, nullptr) << "no window of the fixed class";
  EXPECT_FALSE(::IsWindowVisible(window));
  ASSERT_TRUE(wait_for_log("공문 폴더를 지켜봅니다")) << log();
  EXPECT_EQ(send_raw(port, make_request("GET", "/api/status", port)).status, 200) << "it serves the dashboard";
  ASSERT_TRUE(wait_for_windows_started(1)) << "--open opens the window once the page is served";

  drop("(한빛초등학교-1782 (본문) 교육지원청) 안내.txt", "서울특별시교육청\n수신 각급학교장\n제목 안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << log();
  EXPECT_TRUE(wait_for_log("(한빛초등학교-1782 (본문) 교육지원청) 안내.txt")) << "one line a document, in the log";

  auto second = start({"--open-document", "1"});
  EXPECT_EQ(second->wait(15s), 0);
  ASSERT_TRUE(wait_for_windows_started(2));
  EXPECT_EQ(read_text(dir / "window-args.log"), "--document\n1\n");
  auto plain = start();
  EXPECT_EQ(plain->wait(15s), 0) << "a plain second start only ends";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(windows_started(), 2u);
  EXPECT_EQ(windows_of(program->pid(), L"PapyrnBackground").size(), 1u);

  // As the installer closes it.
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program->wait(20s), 0);
  EXPECT_NE(log().find("papyrn을 마칩니다."), std::string::npos) << log();
}

// Log-off: the document in hand is recorded, the AI call (a tool that would
// take a minute) is stopped with its process, and the program ends at once;
// its row waits for the next start.
TEST_F(BackgroundProgram, AnEndingSessionEndsItAfterTheDocumentInHand) {
  fs::path ai = install_fake_tool(dir / "ai", "claude", "mark " + path_to_utf8(dir / "ai-") + "\nsleep 60000\n");
  env["PAPYRN_AI_ANALYSIS"] = "1";
  env["PAPYRN_AI_EXECUTABLE"] = path_to_utf8(ai);
  auto program = start();
  HWND window = wait_for_window_of(program->pid(), L"PapyrnBackground");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(wait_for_log("공문 폴더를 지켜봅니다")) << log();
  drop("공문.txt", "서울특별시교육청\n수신 각급학교장\n제목 현장체험학습 안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << log();
  int ai_pid = 0;
  for (int i = 0; i < 400 && ai_pid == 0; ++i, std::this_thread::sleep_for(50ms)) {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = path_to_utf8(entry.path().filename());
      if (name.starts_with("ai-")) ai_pid = std::stoi(name.substr(3));
    }
  }
  ASSERT_NE(ai_pid, 0) << "the AI call did not start: " << log();

  DWORD_PTR answer = FALSE;
  ASSERT_NE(::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer), 0);
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  EXPECT_FALSE(program->wait(500ms).has_value()) << "the query alone stops nothing";
  const auto asked = std::chrono::steady_clock::now();
  ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 30000, &answer);
  EXPECT_EQ(program->wait(20s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 15s) << "the AI call was waited for";
  EXPECT_TRUE(process_gone(ai_pid, 10s)) << "the AI tool outlived the program";
  EXPECT_NE(log().find("AI 요약을 중지했습니다"), std::string::npos) << log();
  EXPECT_NE(log().find("papyrn을 마칩니다."), std::string::npos) << log();
  std::vector<store::DocumentRow> rows = store::list_documents(state / "dashboard.db");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "analyzing") << "left for the next start's AI";
}

// Each refusal: its reason in a message box of the program (with where the
// log is) and in the log, status 1 once the box is closed.
TEST_F(BackgroundProgram, ARefusedStartSaysWhyInAMessageBoxAndInTheLog) {
  write_text(dir / "a-file", "");
  auto holder_env = env;
  struct {
    const char* name;
    Environment settings;
    fs::path log_dir;
    std::string reason;
    bool another_watcher;
  } cases[] = {
      {"state in a folder OneDrive syncs",
       {{"OneDrive", path_to_utf8(dir / "OneDrive")},
        {"PAPYRN_DASHBOARD_DB", path_to_utf8(dir / "OneDrive" / "state" / "dashboard.db")}},
       dir / "OneDrive" / "state", "OneDrive", false},
      // The settings unread, the log goes to the folder PAPYRN_DASHBOARD_DB names.
      {"a port that is no number", {{"PAPYRN_DASHBOARD_PORT", "87a"}}, state, "PAPYRN_DASHBOARD_PORT", false},
      {"a watcher setting it cannot use", {{"PAPYRN_AI_BACKEND", "nope"}}, state, "PAPYRN_AI_BACKEND", false},
      {"a folder that cannot be made (a drive not yet there)",
       {{"PAPYRN_WATCH_DIR", path_to_utf8(dir / "a-file" / "inbox")}}, state, "지켜볼 폴더를 만들 수 없습니다", false},
      {"another watcher holds the state", {}, state, "다른 papyrn이 이미 같은 상태 폴더를 쓰고 있습니다", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Subprocess> holder;
    if (c.another_watcher) {
      holder = std::make_unique<Subprocess>(std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn"},
                                            holder_env);
      ASSERT_NE(holder->read_lines(1, 30s).find("대시보드 서버 시작"), std::string::npos);
    }
    auto saved = env;
    for (const auto& [name, value] : c.settings) env[name] = value;
    auto program = start();
    env = saved;
    HWND box = wait_for_message_box(program->pid());
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(window_text(box), "공문 처리 대시보드");
    const std::string message = message_of(box);
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find(path_to_utf8(c.log_dir / "papyrn.log")), std::string::npos) << message;
    EXPECT_NE(read_text(c.log_dir / "papyrn.log").find(c.reason), std::string::npos);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program->wait(15s), 1);
    EXPECT_EQ(windows_started(), 0u);
  }
}

}  // namespace
}  // namespace dashboard::testing
