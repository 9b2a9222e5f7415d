// The window entry under a virtual X display: the window opens with its title
// on the page URL (also when the port is already served by another process),
// closing it ends the process at once with status 0, the watcher it starts
// beside it brings a saved file to its page and ends with it, and the page's
// own dialogs work there from the keyboard.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "server/watcher_state.hpp"
#include "store/document_store.hpp"
#include "support/http_client.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::app {
namespace {

using namespace std::chrono_literals;

std::string run_capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

bool have(const char* program) { return !run_capture(std::string("command -v ") + program).empty(); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string xvfb = run_capture("command -v Xvfb");
    if (xvfb.empty() || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    xvfb.pop_back();
    // Xvfb picks a free display itself and writes its number to standard
    // output, so tests running side by side never share one.
    xvfb_ = std::make_unique<testing::Subprocess>(
        std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
        std::map<std::string, std::optional<std::string>>{});
    std::string number = xvfb_->read_lines(1, 10s);
    if (!number.empty() && number.back() == '\n') number.pop_back();
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  // The window's watcher ends a moment after its window: its state directory
  // goes only then.
  void TearDown() override {
    auto watcher = server::read_watcher_state(state("papyrn-watcher.json"));
    for (int i = 0; watcher && i < 150 && platform::process_start_time(watcher->pid); ++i) {
      std::this_thread::sleep_for(100ms);
    }
  }

  std::filesystem::path state(const char* name) const { return dir / "state" / name; }

  std::unique_ptr<testing::Subprocess> start_app(int port, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<testing::Subprocess>(
        argv,
        std::map<std::string, std::optional<std::string>>{
            {"DISPLAY", display_},
            {"PAPYRN_DASHBOARD_PORT", std::to_string(port)},
            {"PAPYRN_DASHBOARD_DB", state("dashboard.db").string()},
            {"PAPYRN_DASHBOARD_HTML", state("dashboard.html").string()},
            {"PAPYRN_FEEDBACK_CSV", state("feedback.csv").string()},
            {"PAPYRN_CARD_STATUS_CSV", state("card_status.csv").string()},
            {"PAPYRN_CARD_ASSIGNMENT_CSV", state("card_assignment.csv").string()},
            {"PAPYRN_GROUP_LINKS_CSV", state("group_links.csv").string()},
            {"PAPYRN_CARD_DEADLINES_CSV", state("card_deadlines.csv").string()},
            {"PAPYRN_SCHEDULE_CSV", state("schedule.csv").string()},
            {"PAPYRN_CHAT_SETTINGS_FILE", state("chat_settings.json").string()},
            {"PAPYRN_CHAT_HISTORY_FILE", state("chat_history.json").string()},
            {"PAPYRN_WATCH_DIR", (dir / "inbox").string()},
            {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
            {"WAYLAND_DISPLAY", std::nullopt},
        });
  }

  // The id of the window with the dashboard's title, once it is shown.
  std::string find_window() {
    for (int i = 0; i < 200; ++i) {
      std::string id = run_capture("DISPLAY=" + display_ + " xdotool search --name '공문 처리 대시보드' 2>/dev/null");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }

  void keys(const std::string& id, const std::string& names) {
    run_capture("DISPLAY=" + display_ + " xdotool windowfocus --sync " + id + " key --delay 60 " + names + " 2>&1");
  }

  void close_window(const std::string& id) {
    run_capture("DISPLAY=" + display_ + " " + std::string(DASHBOARD_BIN_DIR) + "/x11-close-window " + id);
  }

  testing::TempDir dir;
  std::string display_;
  std::unique_ptr<testing::Subprocess> xvfb_;
};

TEST_F(WindowTest, OpensOnThePageAndClosingEndsWithZero) {
  int port = testing::free_port();
  auto app = start_app(port);
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no window appeared";
  std::string geometry = run_capture("DISPLAY=" + display_ + " xdotool getwindowgeometry " + id);
  EXPECT_NE(geometry.find("1400x900"), std::string::npos) << geometry;
  EXPECT_EQ(testing::send_raw(port, testing::make_request("GET", "/api/status", port)).status, 200)
      << "the window entry serves the page itself";
  close_window(id);
  EXPECT_EQ(app->wait(10s), 0);
}

TEST_F(WindowTest, OpensAlsoWhenAnotherProcessServesThePort) {
  testing::ServerFixture other;
  auto app = start_app(other.port());
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no window appeared";
  close_window(id);
  EXPECT_EQ(app->wait(10s), 0);
}

// Nothing else runs: the window's own watcher reads what is saved into the
// folder, the window's server shows it, and both end when the window closes.
TEST_F(WindowTest, ItsOwnWatcherBringsASavedFileToThePageAndEndsWithIt) {
  int port = testing::free_port();
  auto app = start_app(port);
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no window appeared";
  std::optional<server::WatcherState> watcher;
  for (int i = 0; i < 300 && !(watcher && watcher->mode == "child"); ++i) {
    std::this_thread::sleep_for(100ms);
    watcher = server::read_watcher_state(state("papyrn-watcher.json"));
  }
  ASSERT_TRUE(watcher && watcher->mode == "child") << platform::read_file(state("papyrn.log")).value_or("no log");
  testing::write_text(dir / "staged", "서울특별시교육청\n수신 각급학교장\n제목 현장체험학습 안내\n");
  std::filesystem::rename(dir / "staged", dir / "inbox" / "현장체험학습 안내.txt");
  std::vector<store::DocumentRow> rows;
  for (int i = 0; i < 300 && rows.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    if (std::filesystem::exists(state("dashboard.db"))) rows = store::list_documents(state("dashboard.db"));
  }
  ASSERT_EQ(rows.size(), 1u) << platform::read_file(state("papyrn.log")).value_or("no log");
  auto page = testing::send_raw(port, testing::make_request("GET", "/", port));
  EXPECT_NE(page.body.find("현장체험학습 안내.txt"), std::string::npos) << "a card on the window's page";

  close_window(id);
  EXPECT_EQ(app->wait(10s), 0);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = !platform::process_start_time(watcher->pid);
    if (!ended) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(ended) << "the watcher outlived its window";
  EXPECT_NE(platform::read_file(state("papyrn.log")).value_or("").find("papyrn을 마칩니다."), std::string::npos);
}

std::size_t windows_named(const std::string& display) {
  std::string ids = run_capture("DISPLAY=" + display + " xdotool search --name '공문 처리 대시보드' 2>/dev/null");
  return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), '\n'));
}

// What a click on a notification starts: a second window entry over the same
// state folder, with the card's document, hands its page to the open window
// and ends at once; no second window appears.
TEST_F(WindowTest, ASecondStartWithADocumentHandsItsPageToTheOpenWindow) {
  std::filesystem::create_directories(dir / "state");
  store::NewDocument doc;
  doc.filename = "(한빛초등학교-1782 (본문) 교육청) 계획.hwp";
  doc.status = "ok";
  store::record_document(state("dashboard.db"), doc);
  int port = testing::free_port();
  auto first = start_app(port);
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no window appeared";
  auto second = start_app(port, {"--document", "1"});
  EXPECT_EQ(second->wait(20s), 0) << "the second start ends once it has handed its page over";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(windows_named(display_), 1u);
  EXPECT_FALSE(first->wait(0ms)) << "the open window stays";
  close_window(id);
  EXPECT_EQ(first->wait(10s), 0);
}

// Tab to the single document's card, open it, Tab to 공문과 연결, pick the other
// 공문 from the dialog's list, keep 첨부 and confirm, all by keyboard. Only the
// page's own dialog offers that list, so the link in the file shows that it ran
// in the real web engine, not the engine's prompt.
TEST_F(WindowTest, ThePagesOwnLinkDialogWorksFromTheKeyboard) {
  std::filesystem::create_directories(dir / "state");
  for (const char* name : {"(한빛초등학교-1782 (본문) 교육청) 계획.hwp", "따로 온 붙임.hwp"}) {
    store::NewDocument doc;
    doc.filename = name;
    doc.status = "ok";
    doc.summary = "요약";
    store::record_document(state("dashboard.db"), doc);
  }
  int port = testing::free_port();
  auto app = start_app(port);
  std::string id = find_window();
  ASSERT_FALSE(id.empty()) << "no window appeared";
  // Every page render writes the schedule export; then the engine gets time to
  // lay out the page and run its script, also on a busy machine.
  for (int i = 0; i < 200 && !std::filesystem::exists(state("schedule.csv")); ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(3s);

  // The calendar's two buttons, six tabs, search, sort field, direction and
  // 새로고침 come first; the newest card, the single document, is the 13th stop.
  keys(id, "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return");
  keys(id, "Tab Tab Tab Tab Tab Tab Return");  // 내 업무, 공람, 완료, 보류, 기한 고치기, 공문과 연결
  std::this_thread::sleep_for(500ms);
  keys(id, "Tab Return");  // the first 공문 of the list goes into the field
  keys(id, "Return");      // the key
  std::this_thread::sleep_for(500ms);
  keys(id, "Return");      // 첨부
  std::string links;
  for (int i = 0; i < 100 && links.find("첨부") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    links = platform::read_file(state("group_links.csv")).value_or("");
  }
  EXPECT_EQ(links, "\xEF\xBB\xBF" "filename,group_key,part\r\n따로 온 붙임.hwp,한빛초등학교-1782,첨부\r\n");
  close_window(id);
  EXPECT_EQ(app->wait(10s), 0);
}

// No display is needed: the setting is read before any window exists.
TEST(WindowEntry, PortSettingThatIsNotANumberEndsWithStatusOne) {
  for (const char* value : {"87a", "", "99999"}) {
    SCOPED_TRACE(value);
    testing::Subprocess app({std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard"},
                            {{"PAPYRN_DASHBOARD_PORT", value}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(app.wait(10s), 1);
  }
}

}  // namespace
}  // namespace dashboard::app
