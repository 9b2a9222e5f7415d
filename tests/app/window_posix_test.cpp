// The window entry under a virtual X display: the window opens with its title
// on the page URL (also when the port is already served by another process),
// and closing it ends the process at once with status 0.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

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

  std::unique_ptr<testing::Subprocess> start_app(int port) {
    return std::make_unique<testing::Subprocess>(
        std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard"},
        std::map<std::string, std::optional<std::string>>{
            {"DISPLAY", display_},
            {"PAPYRN_DASHBOARD_PORT", std::to_string(port)},
            {"PAPYRN_DASHBOARD_DB", (dir / "state" / "dashboard.db").string()},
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
