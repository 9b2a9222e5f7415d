// The window entry under Wine and a virtual X display. Wine has no WebView2
// runtime, so what is shown here is the way a user gets the page without one:
// a runtime that is registered but fails (a fake one) leaves our window frame
// up until it reports failure; then Edge in app mode (a fake msedge.exe
// registered where the window looks for Edge) records how it was started and
// ends the process when it ends; with no Edge either, the default browser opens
// the page (the prefix's recording opener) and a small window of ours says, in
// Korean, that the dashboard runs until it is closed. Each test restores the
// registry keys it sets.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "support/env.hpp"
#include "support/fake_opener.hpp"
#include "support/fake_tool.hpp"
#include "support/http_client.hpp"
#include "support/loopback_socket.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"
#include "support/wide.hpp"
#include "support/wine.hpp"

namespace dashboard::app {
namespace {

using namespace std::chrono_literals;
using platform::path_to_utf8;

const wchar_t EDGE_APP_PATH[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
const wchar_t RUNTIME_CLIENT_STATE[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// A registry value of this user's for one scope; the key goes again after.
class ScopedRegistryText {
 public:
  ScopedRegistryText(const wchar_t* key, const wchar_t* value, const std::wstring& text, bool wow64_32 = false)
      : key_(key), wow64_32_(wow64_32) {
    HKEY opened = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE | view(), nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(opened, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(opened);
  }
  ~ScopedRegistryText() { ::RegDeleteKeyExW(HKEY_CURRENT_USER, key_, view(), 0); }
  ScopedRegistryText(const ScopedRegistryText&) = delete;
  ScopedRegistryText& operator=(const ScopedRegistryText&) = delete;

 private:
  REGSAM view() const { return wow64_32_ ? KEY_WOW64_32KEY : 0; }
  const wchar_t* key_;
  bool wow64_32_;
};

struct ShownWindow {
  HWND handle = nullptr;
  std::wstring title;
  SIZE client{};
};

ShownWindow wait_for_window(const wchar_t* window_class, std::chrono::milliseconds limit = 20s) {
  ShownWindow shown;
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    shown.handle = ::FindWindowW(window_class, nullptr);
    if (shown.handle != nullptr && ::IsWindowVisible(shown.handle)) break;
    shown.handle = nullptr;
    std::this_thread::sleep_for(50ms);
  }
  if (shown.handle == nullptr) return shown;
  wchar_t title[256];
  int n = ::GetWindowTextW(shown.handle, title, 256);
  shown.title.assign(title, n > 0 ? n : 0);
  RECT client{};
  ::GetClientRect(shown.handle, &client);
  shown.client = SIZE{client.right - client.left, client.bottom - client.top};
  return shown;
}

// WM_GETTEXT, since GetWindowText does not ask a control of another process.
std::wstring child_text(HWND parent, const wchar_t* control_class) {
  HWND control = ::FindWindowExW(parent, nullptr, control_class, nullptr);
  wchar_t text[512];
  DWORD_PTR n = 0;
  if (control == nullptr ||
      !::SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &n)) {
    return {};
  }
  return std::wstring(text, n);
}

std::string wait_for_file(const std::filesystem::path& file, int lines, std::chrono::milliseconds limit = 20s) {
  std::string text;
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    text = testing::read_text(file);
    if (std::count(text.begin(), text.end(), '\n') >= lines) break;
    std::this_thread::sleep_for(50ms);
  }
  return text;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::get_env("DISPLAY")) GTEST_SKIP() << "Wine needs an X display (Xvfb) to show windows";
    // No Edge of an earlier run may be left registered.
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, EDGE_APP_PATH, 0, 0);
  }

  // `other_state`: a dashboard of another state folder, on a port of its own.
  std::unique_ptr<testing::Subprocess> start_app(const std::filesystem::path& other_state = {}) {
    testing::Environment env = testing::fake_opener_env(dir / "bin", dir / "opened.log");
    env["PAPYRN_DASHBOARD_PORT"] = std::to_string(other_state.empty() ? port : testing::free_port());
    env["PAPYRN_DASHBOARD_DB"] = path_to_utf8((other_state.empty() ? state() : other_state) / "dashboard.db");
    // The window's own watcher watches a folder of the test's.
    env["PAPYRN_WATCH_DIR"] = path_to_utf8(dir / "inbox");
    return std::make_unique<testing::Subprocess>(
        std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard.exe"}, env);
  }

  // The fake runtime in a version folder of its own, as the installer lays it out.
  std::filesystem::path install_fake_runtime() {
    const std::filesystem::path version = dir / "runtime" / "120.0.2210.91";
    std::filesystem::create_directories(version / "EBWebView" / "x64");
    std::filesystem::copy_file(std::filesystem::path(DASHBOARD_BIN_DIR) / ".." / "fake-webview2" /
                                   "EmbeddedBrowserWebView.dll",
                               version / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    return version;
  }

  std::filesystem::path state() const { return dir / "state"; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  testing::TempDir dir;
  int port = testing::free_port();
};

TEST_F(WindowTest, EdgeInAppModeWhenThereIsNoRuntimeAndTheProcessEndsWithIt) {
  auto edge = testing::install_fake_tool(dir / "edge", "msedge", "sleep 1500\n");
  ScopedRegistryText app_path(EDGE_APP_PATH, nullptr, edge.wstring());
  auto app = start_app();
  for (int i = 0; i < 400 && testing::recorded_args(dir / "edge").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(testing::recorded_args(dir / "edge"),
            (std::vector<std::string>{"--app=" + url(), "--user-data-dir=" + path_to_utf8(state() / "edge-app"),
                                      "--window-size=1400,900", "--no-first-run"}));
  EXPECT_EQ(testing::send_raw(port, testing::make_request("GET", "/api/status", port)).status, 200)
      << "the window entry serves the page itself while Edge shows it";
  EXPECT_EQ(app->wait(15s), 0) << "the process ends when Edge ends";
}

// A port held by something that is not a dashboard: the window still opens,
// on a page of ours that says the server could not start, not on a dead page.
TEST_F(WindowTest, APortHeldByAnotherProgramShowsWhyThereIsNoServer) {
  testing::LoopbackSocket other;
  ASSERT_TRUE(other.listen_on(port));
  auto edge = testing::install_fake_tool(dir / "edge", "msedge", "sleep 1500\n");
  ScopedRegistryText app_path(EDGE_APP_PATH, nullptr, edge.wstring());
  auto app = start_app();
  for (int i = 0; i < 400 && testing::recorded_args(dir / "edge").empty(); ++i) std::this_thread::sleep_for(50ms);
  std::vector<std::string> args = testing::recorded_args(dir / "edge");
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "--app=" + platform::file_url(state() / "server-failure.html"));
  const std::string page = testing::read_text(state() / "server-failure.html");
  EXPECT_NE(page.find("대시보드가 서버를 시작하지 못했습니다"), std::string::npos);
  EXPECT_NE(page.find("포트 " + std::to_string(port)), std::string::npos) << page;
  EXPECT_EQ(app->wait(15s), 0);
}

TEST_F(WindowTest, DefaultBrowserAndASmallWindowWhenThereIsNoEdgeEither) {
  auto app = start_app();
  ShownWindow notice = wait_for_window(L"PapyrnDashboardNotice");
  ASSERT_NE(notice.handle, nullptr) << "the small window did not appear";
  EXPECT_EQ(testing::narrow(notice.title), "공문 처리 대시보드");
  EXPECT_EQ(testing::narrow(child_text(notice.handle, L"Static")),
            "공문 처리 대시보드가 실행 중입니다. 이 창을 닫으면 대시보드도 종료됩니다.");
  EXPECT_EQ(testing::narrow(child_text(notice.handle, L"Edit")), url());
  EXPECT_EQ(wait_for_file(dir / "opened.log", 1), url() + "\n") << "the default browser got the page";
  EXPECT_EQ(testing::send_raw(port, testing::make_request("GET", "/api/status", port)).status, 200);

  HWND button = ::FindWindowExW(notice.handle, nullptr, L"Button", nullptr);
  ASSERT_NE(button, nullptr);
  ::SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(wait_for_file(dir / "opened.log", 2), url() + "\n" + url() + "\n") << "the button opens it again";

  ::PostMessageW(notice.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(app->wait(10s), 0);
}

// A second start while the small window is open: one dashboard window, which
// opens the page in the browser again and comes forward; the second start
// ends at once. A dashboard of another state folder has a window of its own.
TEST_F(WindowTest, ASecondStartComesToTheOpenWindow) {
  auto app = start_app();
  ShownWindow notice = wait_for_window(L"PapyrnDashboardNotice");
  ASSERT_NE(notice.handle, nullptr) << "the small window did not appear";
  EXPECT_EQ(wait_for_file(dir / "opened.log", 1), url() + "\n");

  auto second = start_app();
  EXPECT_EQ(second->wait(20s), 0);
  EXPECT_EQ(wait_for_file(dir / "opened.log", 2), url() + "\n" + url() + "\n") << "the open window took the page";
  EXPECT_EQ(::FindWindowExW(nullptr, notice.handle, L"PapyrnDashboardNotice", nullptr), nullptr) << "a second window";
  EXPECT_FALSE(app->wait(0ms).has_value());

  auto other = start_app(dir / "other-state");
  HWND other_notice = nullptr;
  for (int i = 0; i < 400 && other_notice == nullptr; ++i) {
    std::this_thread::sleep_for(50ms);
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"PapyrnDashboardNotice", nullptr); w != nullptr;
         w = ::FindWindowExW(nullptr, w, L"PapyrnDashboardNotice", nullptr)) {
      if (w != notice.handle && ::IsWindowVisible(w)) other_notice = w;
    }
  }
  ASSERT_NE(other_notice, nullptr) << "the other dashboard's start went to this one's window";
  ::PostMessageW(other_notice, WM_CLOSE, 0, 0);
  EXPECT_EQ(other->wait(10s), 0);

  ::PostMessageW(notice.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(app->wait(10s), 0);
}

// A registered runtime that fails: our window is up, 1400x900 inside its
// frame with its title, while the runtime works; the runtime was called as the
// loader would call it; when it fails the user still gets the page.
TEST_F(WindowTest, AFailingRuntimeShowsTheFrameThenFallsBack) {
  const std::filesystem::path version = install_fake_runtime();
  ScopedRegistryText runtime(RUNTIME_CLIENT_STATE, L"EBWebView", version.wstring(), true);
  auto app = start_app();
  ShownWindow frame = wait_for_window(L"PapyrnDashboardWindow");
  ASSERT_NE(frame.handle, nullptr) << "the web view's window did not appear";
  EXPECT_EQ(testing::narrow(frame.title), "공문 처리 대시보드");
  EXPECT_EQ(frame.client.cx, 1400);
  EXPECT_EQ(frame.client.cy, 900);
  MINMAXINFO limits{};
  ::SendMessageW(frame.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT frame_rect{0, 0, 900, 600};
  ::AdjustWindowRectEx(&frame_rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(limits.ptMinTrackSize.x, frame_rect.right - frame_rect.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, frame_rect.bottom - frame_rect.top);

  EXPECT_EQ(wait_for_file(version / "EBWebView" / "x64" / "called.txt", 4),
            "true\n0\n" + path_to_utf8(state() / "webview2") + "\n86.0.616.0\n");
  ShownWindow notice = wait_for_window(L"PapyrnDashboardNotice");
  ASSERT_NE(notice.handle, nullptr) << "no way to the page after the runtime failed";
  EXPECT_EQ(::FindWindowW(L"PapyrnDashboardWindow", nullptr), nullptr) << "the failed window is gone";
  ::PostMessageW(notice.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(app->wait(10s), 0);
}

// A runtime whose very call fails: the small window that follows stays open
// until it is closed, rather than taking the failed window's end for its own.
TEST_F(WindowTest, ARuntimeThatFailsAtOnceLeavesTheFallbackOpen) {
  const std::filesystem::path version = install_fake_runtime();
  testing::write_text(version / "EBWebView" / "x64" / "fail-at-once", "");
  ScopedRegistryText runtime(RUNTIME_CLIENT_STATE, L"EBWebView", version.wstring(), true);
  auto app = start_app();
  ShownWindow notice = wait_for_window(L"PapyrnDashboardNotice");
  ASSERT_NE(notice.handle, nullptr) << "no way to the page after the runtime failed";
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(::IsWindow(notice.handle)) << "the small window closed by itself";
  EXPECT_FALSE(app->wait(0ms).has_value()) << "the dashboard ended with no window left";
  ::PostMessageW(notice.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(app->wait(10s), 0);
}

TEST(RealWindowsWebView2, ThePageInTheWindowAndClosingEndsWithZero) {
  if (testing::running_under_wine()) GTEST_SKIP() << "needs real Windows: the WebView2 runtime does not exist under Wine";
  testing::TempDir dir;
  int port = testing::free_port();
  testing::Subprocess app({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard.exe"},
                          {{"PAPYRN_DASHBOARD_PORT", std::to_string(port)},
                           {"PAPYRN_DASHBOARD_DB", path_to_utf8(dir / "state" / "dashboard.db")},
                           {"PAPYRN_WATCH_DIR", path_to_utf8(dir / "inbox")}});
  ShownWindow window = wait_for_window(L"PapyrnDashboardWindow");
  ASSERT_NE(window.handle, nullptr);
  EXPECT_EQ(testing::narrow(window.title), "공문 처리 대시보드");
  std::this_thread::sleep_for(3s);
  EXPECT_NE(::FindWindowW(L"PapyrnDashboardWindow", nullptr), nullptr) << "the runtime made the web view";
  ::PostMessageW(window.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.wait(10s), 0);
}

// The setting is read before any window exists; a program without a console
// says why in a message box, and ends with status 1 once it is closed.
TEST(WindowEntry, PortSettingThatIsNotANumberEndsWithStatusOne) {
  for (const char* value : {"87a", "", "99999"}) {
    SCOPED_TRACE(value);
    testing::Subprocess app({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard.exe"},
                            {{"PAPYRN_DASHBOARD_PORT", value}});
    ShownWindow box = wait_for_window(L"#32770");
    ASSERT_NE(box.handle, nullptr) << "no message box";
    EXPECT_EQ(testing::narrow(box.title), "공문 처리 대시보드");
    ::PostMessageW(box.handle, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.wait(10s), 1);
  }
}

// State inside a folder that OneDrive syncs: the window entry says why in a
// message box and does not start; the console entry prints the same.
TEST(WindowEntry, StateInASyncedFolderIsRefusedAtStart) {
  for (const char* variable : {"OneDrive", "OneDriveCommercial", "OneDriveConsumer"}) {
    SCOPED_TRACE(variable);
    testing::TempDir dir;
    const std::map<std::string, std::optional<std::string>> env = {
        {"PAPYRN_DASHBOARD_PORT", std::to_string(testing::free_port())},
        {"PAPYRN_DASHBOARD_DB", path_to_utf8(dir / "OneDrive" / "state" / "dashboard.db")},
        {variable, path_to_utf8(dir / "OneDrive")}};
    testing::Subprocess app({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard.exe"}, env);
    ShownWindow box = wait_for_window(L"#32770");
    ASSERT_NE(box.handle, nullptr) << "no message box";
    ::PostMessageW(box.handle, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.wait(10s), 1);

    testing::Subprocess console({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server.exe"}, env);
    EXPECT_EQ(console.wait(10s), 1);
  }
}

}  // namespace
}  // namespace dashboard::app
