// The watcher as a program, on every system (under Wine too): a file dropped
// into the watched folder becomes a row and a card of the page file, and the
// dashboard is served while it runs; in the background its lines go to the
// log file only, and as a window's watcher it serves nothing, gives way to a
// watcher that runs and ends with its window. The AI is off here; the AI's
// paths are in watcher_program_posix_test.cpp.
#include "watcher/program_fixture.hpp"

#include "platform/process.hpp"
#include "server/watcher_state.hpp"
#include "support/env.hpp"
#include "support/server_fixture.hpp"
#include "support/wine.hpp"
#include "watcher/watcher.hpp"

using namespace std::chrono_literals;

namespace dashboard::watcher {
namespace {

using testing::WatcherProgram;

// The fixture's environment in this process, for a program started the way
// the window starts its watcher (a Companion inherits this process's
// environment); what it was comes back at the end.
class EnvironmentHere {
 public:
  explicit EnvironmentHere(const testing::Environment& env) {
    for (const auto& [name, value] : env) {
      saved_.emplace_back(name, testing::get_env(name));
      if (value) {
        testing::set_env(name, *value);
      } else {
        testing::unset_env(name);
      }
    }
  }
  ~EnvironmentHere() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        testing::set_env(name, *value);
      } else {
        testing::unset_env(name);
      }
    }
  }
  EnvironmentHere(const EnvironmentHere&) = delete;
  EnvironmentHere& operator=(const EnvironmentHere&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

platform::ProgramCall papyrn_child() {
  return {std::string(DASHBOARD_BIN_DIR) + "/papyrn" + (testing::running_under_wine() ? ".exe" : ""), {"--child"}};
}

TEST_F(WatcherProgram, DroppedFileBecomesARowAndACardOfThePage) {
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다")) << output();
  drop("(한빛초등학교-1782 (본문) 교육지원청) 안내.txt", "서울특별시교육청\n수신 각급학교장\n제목 현장체험학습 안내\n");
  auto list = wait_for_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  const auto& row = list[0];
  EXPECT_EQ(row.filename, "(한빛초등학교-1782 (본문) 교육지원청) 안내.txt");
  EXPECT_EQ(row.status, "disabled");
  EXPECT_EQ(row.detail.value_or(""), "서울특별시교육청\n수신 각급학교장\n제목 현장체험학습 안내");
  EXPECT_NE(row.fields_json.value_or("").find("\"target\": \"각급학교장\""), std::string::npos) << *row.fields_json;
  ASSERT_TRUE(row.backup_path && row.converted_path);
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::path_from_utf8(*row.backup_path)));
  EXPECT_TRUE(store::is_registered_path(db, *row.converted_path));
  ASSERT_TRUE(wait_for_output("AI 요약 꺼짐")) << output();
  // The page file follows the row at once: nothing else is queued.
  std::string html = wait_for_page("한빛초등학교-1782");
  EXPECT_NE(html.find("data-group=\"한빛초등학교-1782\""), std::string::npos);
  // It serves the dashboard itself.
  auto status = testing::send_raw(port, testing::make_request("GET", "/api/status", port));
  EXPECT_EQ(status.status, 200);
  EXPECT_NE(status.body.find("\"fingerprint\": \"1:"), std::string::npos) << status.body;
  if (testing::running_under_wine()) {
    GTEST_SKIP() << "Wine delivers no Ctrl+C to a console program whose output is a pipe";
  }
  EXPECT_EQ(stop(), 0);
}

TEST_F(WatcherProgram, FirstStartLeavesFilesOlderThanAWeekUntilAll) {
  drop("지난달 공문.txt", "서울특별시교육청\n지난달 안내\n");
  drop("어제 공문.txt", "서울특별시교육청\n어제 안내\n");
  std::filesystem::last_write_time(inbox / platform::path_from_utf8("지난달 공문.txt"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  start();
  ASSERT_TRUE(wait_for_output("papyrn --all")) << output();
  auto list = wait_for_rows(1);
  std::this_thread::sleep_for(2s);
  list = rows();
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].filename, "어제 공문.txt");
  child.reset();
  start({"--all"});
  list = wait_for_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_EQ(list[1].filename, "지난달 공문.txt");
}

// With the port taken at start it goes on without serving, and serves once
// the port is free again.
TEST_F(WatcherProgram, PortTakenAtStartIsTakenOverOnceFree) {
  // Another process holds the port: the console server over a state of its own.
  auto other = std::make_unique<testing::Subprocess>(
      std::vector<std::string>{std::string(DASHBOARD_BIN_DIR) + "/papyrn-dashboard-server"},
      testing::console_server_env(dir / "other", port, dir / "bin"));
  ASSERT_NE(other->read_lines(1, 10s).find("대시보드 서버 시작"), std::string::npos);
  start();
  ASSERT_TRUE(wait_for_output("포트 " + std::to_string(port) + "이 이미 사용 중입니다")) << output();
  drop("공문.txt", "서울특별시교육청\n안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << "it works without the server";
  other.reset();
  ASSERT_TRUE(wait_for_output("대시보드 서버를 이어받았습니다", 30s)) << output();
  EXPECT_EQ(testing::send_raw(port, testing::make_request("GET", "/api/status", port)).status, 200);
}

// A watcher killed between a ledger's intent and its done line: once after the
// row went in, once before. The next start settles both against the database
// and leaves one row per file.
TEST_F(WatcherProgram, RestartSettlesWhatAKillLeftBetweenIntentAndDone) {
  drop("기록됨.txt", "서울특별시교육청\n첫째 문서\n");
  drop("기록 안 됨.txt", "서울특별시교육청\n둘째 문서\n");
  start();
  ASSERT_EQ(wait_for_rows(2).size(), 2u) << output();
  child.reset();
  auto ledger_file = state / "papyrn-ledger.jsonl";
  std::string ledger = testing::read_text(ledger_file);
  std::string kept;
  std::size_t start_of_line = 0;
  while (start_of_line < ledger.size()) {
    std::size_t end = ledger.find('\n', start_of_line);
    std::string line = ledger.substr(start_of_line, end - start_of_line + 1);
    if (line.find("\"op\": \"done\"") == std::string::npos) kept += line;
    start_of_line = end + 1;
  }
  // The tail of a line cut short by the kill, which reading must pass over.
  testing::write_text(ledger_file, kept + "{\"op\": \"do");
  ASSERT_EQ(store::delete_by_filenames(db, {"기록 안 됨.txt"}), 1);
  start();
  auto list = wait_for_rows(2);
  std::this_thread::sleep_for(2s);
  list = rows();
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_EQ(list[0].filename, "기록됨.txt");
  EXPECT_EQ(list[1].filename, "기록 안 됨.txt");
  EXPECT_EQ(list[1].detail.value_or(""), "서울특별시교육청\n둘째 문서");
  // The settled row's status is taken from the database, for the retries of "ai_failed".
  EXPECT_EQ(testing::read_text(ledger_file).find("\"status\": \"recorded\""), std::string::npos);
}

TEST_F(WatcherProgram, InTheBackgroundItsLinesGoToTheLogFileOnly) {
  start({"--background"});
  ASSERT_TRUE(wait_for_log("공문 폴더를 지켜봅니다")) << log();
  drop("공문.txt", "서울특별시교육청\n안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << log();
  ASSERT_TRUE(wait_for_log("공문.txt  AI 요약 꺼짐")) << log();
  EXPECT_EQ(output(), "") << "nothing on the console";
  EXPECT_EQ(log().find("이 창을 닫지 않아야"), std::string::npos) << "no console to keep open";
  EXPECT_EQ(testing::send_raw(port, testing::make_request("GET", "/api/status", port)).status, 200)
      << "it serves the dashboard as the console program does";
  auto state_file = server::read_watcher_state(state / "papyrn-watcher.json");
  ASSERT_TRUE(state_file);
  EXPECT_EQ(state_file->mode, "background");
  EXPECT_FALSE(state_file->downloads_default);
}

// As the dashboard window starts it: with a pipe for its standard input that
// only the window holds.
TEST_F(WatcherProgram, AsTheWindowsWatcherItGivesWayToOneThatRunsAndEndsWithTheWindow) {
  EnvironmentHere here(env);
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다")) << output();
  {
    platform::Companion refused(papyrn_child());
    EXPECT_EQ(refused.wait_for(30s), EXIT_ANOTHER_WATCHER_RUNS) << "at once, while the other one runs";
    EXPECT_TRUE(wait_for_log("창의 감시 프로그램은 따로 켜지 않습니다")) << log();
  }
  if (testing::running_under_wine()) {
    child.reset();
  } else {
    ASSERT_EQ(stop(), 0);
  }

  platform::Companion watcher(papyrn_child());
  ASSERT_TRUE(wait_for_log("대시보드 창의 감시 프로그램으로 시작합니다")) << log();
  ASSERT_TRUE(wait_for_log("공문 폴더를 지켜봅니다")) << log();
  drop("공문.txt", "서울특별시교육청\n안내\n");
  ASSERT_EQ(wait_for_rows(1).size(), 1u) << log();
  EXPECT_THROW(testing::send_raw(port, testing::make_request("GET", "/api/status", port)), std::runtime_error)
      << "the window serves the dashboard, not its watcher";
  auto state_file = server::read_watcher_state(state / "papyrn-watcher.json");
  ASSERT_TRUE(state_file);
  EXPECT_EQ(state_file->mode, "child");
  EXPECT_EQ(watcher.wait_for(1s), std::nullopt) << log();

  // The window's end closes the pipe, however the window ends.
  watcher.close_input();
  EXPECT_EQ(watcher.wait_for(30s), 0) << log();
  EXPECT_TRUE(wait_for_log("papyrn을 마칩니다.", 1s)) << log();
}

}  // namespace
}  // namespace dashboard::watcher
