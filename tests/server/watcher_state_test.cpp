// The watcher's state file: what the writer puts in it, files of every odd
// kind that the reader must take without throwing, and whether the watcher
// counts as running for a live process, an ended one, one whose id was handed
// out again, and heartbeats of every age.
#include "server/watcher_state.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/clock.hpp"
#include "platform/process.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A time as the watcher writes it: local wall-clock, to the second.
std::string local_iso(Clock::time_point t) {
  // The conversion to calendar time and the format keep no fraction of a second, so a time read
  // back can lie up to a second before the one given; the age limits tested below have to bear
  // that.
  std::tm tm = platform::local_calendar_time(Clock::to_time_t(t));
  char text[32];
  // strftime returns the number of characters it wrote, which becomes the string's length. A
  // four-digit year gives 19 characters, as in 2027-01-04T08:00:10, so the buffer holds them and
  // the terminator.
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm));
}

// A state as this process would write it as a watcher that runs now.
WatcherState live_state(Clock::time_point now) {
  // This is the state that counts as running, and the tests below spoil it one field at a time.
  // Its start time is the moment of the test, later than the real start of this process, and that
  // has to be accepted.
  WatcherState state;
  state.pid = platform::current_process_id();
  state.started_at = local_iso(now);
  state.heartbeat = local_iso(now);
  return state;
}

// The whole text is compared, so the order of the keys, the spaces after colons and commas and the
// closing newline all belong to the format.
TEST(WatcherState, IsWrittenAsOneLineOfJsonInTheDefinedOrderAndReadBack) {
  testing::TempDir dir;
  const auto settings = common::Settings::in_directory(dir / "state");
  const std::filesystem::path path = watcher_state_path(settings);
  EXPECT_EQ(path, settings.DB_PATH.parent_path() / "papyrn-watcher.json");

  WatcherState state;
  state.pid = 1234;
  state.started_at = "2027-01-04T08:00:00";
  state.heartbeat = "2027-01-04T08:00:10";
  // The second path mixes what JSON must escape with what it may leave alone: each backslash is
  // doubled and each quote gets one in front, while the Korean letters and the closing tag stay as
  // they are.
  state.folders = {"/home/u/Downloads", "C:\\Users\\교사\\\"받은 문서\"</script>"};
  state.mode = "background";
  state.downloads_default = true;
  state.ai_on = true;
  state.ai_why = "claude";
  // The two counts differ, so a writer or reader that swapped them would fail.
  state.waiting_new = 2;
  state.waiting_backlog = 10;
  state.analysing = "공문.hwp";
  state.last_arrival = "2027-01-04T08:00:05";
  write_watcher_state(path, state);
  EXPECT_EQ(testing::read_text(path),
            "{\"pid\": 1234, \"started_at\": \"2027-01-04T08:00:00\", \"heartbeat\": \"2027-01-04T08:00:10\", "
            "\"folders\": [\"/home/u/Downloads\", \"C:\\\\Users\\\\교사\\\\\\\"받은 문서\\\"</script>\"], "
            "\"mode\": \"background\", \"downloads_default\": true, \"ai_on\": true, \"ai_why\": \"claude\", \"waiting_new\": 2, \"waiting_backlog\": 10, "
            "\"analysing\": \"공문.hwp\", \"last_arrival\": \"2027-01-04T08:00:05\"}\n");

  std::optional<WatcherState> back = read_watcher_state(path);
  // Stops the test here if nothing was read, because the lines below dereference the optional.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pid, 1234);
  EXPECT_EQ(back->started_at, state.started_at);
  EXPECT_EQ(back->heartbeat, state.heartbeat);
  EXPECT_EQ(back->folders, state.folders);
  EXPECT_EQ(back->mode, "background");
  EXPECT_TRUE(back->downloads_default);
  EXPECT_TRUE(back->ai_on);
  EXPECT_EQ(back->ai_why, "claude");
  EXPECT_EQ(back->waiting_new, 2);
  EXPECT_EQ(back->waiting_backlog, 10);
  EXPECT_EQ(back->analysing, "공문.hwp");
  EXPECT_EQ(back->last_arrival, state.last_arrival);

  // Rewritten whole: nothing of the longer first content stays.
  write_watcher_state(path, WatcherState{});
  back = read_watcher_state(path);
  ASSERT_TRUE(back);
  // These fields held values in the first write, so finding them empty shows that the reader kept
  // nothing of it.
  EXPECT_TRUE(back->folders.empty());
  EXPECT_FALSE(back->downloads_default);
  EXPECT_EQ(back->analysing, "");
}

TEST(WatcherState, OddFilesReadAsNothingOrAsDefaultsAndNeverThrow) {
  testing::TempDir dir;
  const std::filesystem::path path = dir / "papyrn-watcher.json";
  EXPECT_FALSE(read_watcher_state(path)) << "no watcher ever ran";
  std::filesystem::create_directories(path);
  EXPECT_FALSE(read_watcher_state(path)) << "a directory in its place";
  // The directory has to go, or the texts below could not be written to a file at the same path.
  std::filesystem::remove(path);

  // Texts that give no state at all: empty or broken JSON, JSON that is no object, a byte order
  // mark in front, bytes that are not UTF-8. The last one is well formed with fields of the right
  // type; its string of 1,048,577 characters makes it too long to be taken.
  const std::string nothing[] = {
      "",
      "not json",
      "[1, 2]",
      "\"text\"",
      "null",
      "{\"pid\": 12, \"heartbeat\": \"2027-01-04T08:0",  // cut off in the middle of a write
      "\xEF\xBB\xBF{\"pid\": 12}",
      "{\"analysing\": \"\xff\xfe.hwp\"}",
      "{\"folders\": [\"" + std::string((1 << 20) + 1, 'x') + "\"]}",
  };
  for (const std::string& text : nothing) {
    // Cut short so that a failure does not print the text of over a million characters.
    SCOPED_TRACE(text.substr(0, 60));
    testing::write_text(path, text);
    EXPECT_FALSE(read_watcher_state(path));
  }

  // An object is read field by field: a value of the wrong type leaves that field at its default
  // and does not spoil the others. So 1 is not true for ai_on, and 1.5 is no count for
  // waiting_new.
  const struct {
    const char* text;
    // 18446744073709551615 is above the range of long long and reads as 0, while -5 is kept as
    // written, since refusing such an id is left to watcher_running. Of a key given twice the last
    // counts: 9, then 10, gives 10.
    long long pid;
    // Entries that are not strings are dropped one by one, so "/a", 3, null, ["/b"], "/c" leaves
    // "/a" and "/c".
    std::vector<std::string> folders;
    bool ai_on;
    long long waiting_new;
    std::string heartbeat;
  } defaults[] = {
      {"{}", 0, {}, false, 0, ""},
      {"{\"pid\": \"12\", \"folders\": \"/home\", \"ai_on\": 1, \"waiting_new\": 1.5, \"heartbeat\": 5}", 0, {}, false,
       0, ""},
      {"{\"pid\": 18446744073709551615, \"folders\": [\"/a\", 3, null, [\"/b\"], \"/c\"], \"ai_on\": true}", 0,
       {"/a", "/c"}, true, 0, ""},
      {"{\"pid\": -5, \"waiting_new\": -1, \"other\": {\"x\": []}, \"heartbeat\": \"2027-01-04T08:00:10\"}", -5, {},
       false, -1, "2027-01-04T08:00:10"},
      {" \r\n{\"pid\": 9, \"pid\": 10}\r\n", 10, {}, false, 0, ""},
  };
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.text);
    testing::write_text(path, c.text);
    std::optional<WatcherState> state = read_watcher_state(path);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->pid, c.pid);
    EXPECT_EQ(state->folders, c.folders);
    EXPECT_EQ(state->ai_on, c.ai_on);
    EXPECT_EQ(state->waiting_new, c.waiting_new);
    EXPECT_EQ(state->heartbeat, c.heartbeat);
  }
}

TEST(WatcherState, RunsOnlyWithAFreshHeartbeatFromTheProcessThatWroteIt) {
  // Taken once and used both to write the heartbeats and to judge them, so a slow run cannot push
  // a case over the age limit.
  const Clock::time_point now = Clock::now();
#ifdef _WIN32
  testing::Subprocess ended({"cmd.exe", "/c", "exit 0"}, {});
#else
  testing::Subprocess ended({"/bin/sh", "-c", "exit 0"}, {});
#endif
  // The child must have exited before its id stands for an ended process in the cases below.
  ASSERT_EQ(ended.wait(10s), 0);

  // The limit lies between 30 and 31 seconds because of the lost fraction: at 08:01:00.7 a
  // heartbeat 30 s old is written as 08:00:30, which is 30.7 s back and still counts.
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing and get the time and the ended
    // process's id as arguments.
    void (*change)(WatcherState&, Clock::time_point, long long ended_pid);
    bool running;
  } cases[] = {
      {"this process, now", [](WatcherState&, Clock::time_point, long long) {}, true},
      {"heartbeat 29 s old", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t - 29s); }, true},
      {"heartbeat 30 s old", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t - 30s); }, true},
      {"heartbeat 31 s old", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t - 31s); }, false},
      {"heartbeat of yesterday", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t - 24h); }, false},
      {"heartbeat 20 s ahead (the clock was set back)",
       [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t + 20s); }, true},
      {"heartbeat an hour ahead", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t + 1h); }, false},
      {"a process that ended", [](WatcherState& s, Clock::time_point, long long pid) { s.pid = pid; }, false},
      {"the id handed out again: its process started after the watcher did",
       [](WatcherState& s, Clock::time_point, long long) { s.started_at = "2000-01-01T00:00:00"; }, false},
      {"no pid", [](WatcherState& s, Clock::time_point, long long) { s.pid = 0; }, false},
      {"a negative pid", [](WatcherState& s, Clock::time_point, long long) { s.pid = -1; }, false},
      {"no heartbeat", [](WatcherState& s, Clock::time_point, long long) { s.heartbeat.clear(); }, false},
      {"a heartbeat that is no time", [](WatcherState& s, Clock::time_point, long long) { s.heartbeat = "지금"; }, false},
      {"a day that does not exist",
       [](WatcherState& s, Clock::time_point, long long) { s.heartbeat = "2027-02-30T08:00:00"; }, false},
      {"a time with a zone", [](WatcherState& s, Clock::time_point t, long long) { s.heartbeat = local_iso(t) + "Z"; }, false},
      {"no start time", [](WatcherState& s, Clock::time_point, long long) { s.started_at.clear(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one change does not carry over into the next.
    WatcherState state = live_state(now);
    c.change(state, now, ended.pid());
    EXPECT_EQ(watcher_running(state, now), c.running);
  }

  // The watcher writes its start time a moment after its process started, cut
  // to the second: a second or two later by the system's count still counts.
  const std::optional<Clock::time_point> started = platform::process_start_time(platform::current_process_id());
  // Besides a missing value, the clock's minimum is ruled out, because taking seconds off it below
  // would leave the clock's range.
  ASSERT_TRUE(started && *started != Clock::time_point::min());
  for (const auto& [written_before, running] : {std::pair{1s, true}, std::pair{4s, false}}) {
    SCOPED_TRACE(written_before.count());
    WatcherState state = live_state(now);
    // With a process started at 08:00:05.9, one second earlier is written as 08:00:04, a gap of
    // 1.9 s that must pass; four seconds earlier gives 08:00:01, a gap of 4.9 s that must not.
    state.started_at = local_iso(*started - written_before);
    EXPECT_EQ(watcher_running(state, now), running);
  }
}

TEST(WatcherState, ThePollsViewHasRunningFirstAndLeavesTheProcessOut) {
  const Clock::time_point now = Clock::now();
  WatcherState state = live_state(now);
  state.folders = {"/home/u/Downloads"};
  state.mode = "child";
  state.downloads_default = true;
  state.ai_on = false;
  state.ai_why = "AI 도구를 찾지 못했습니다";
  state.waiting_backlog = 3;
  state.last_arrival = "2027-01-04T08:00:05";
  // Fields left unset here, waiting_new and analysing, still appear with their defaults, so the
  // page finds each key. The characters are kept as they are, which lets the expected text hold
  // the Korean unescaped.
  EXPECT_EQ(common::json_text(watcher_state_json(state, now), common::JsonChars::as_is),
            "{\"running\": true, \"folders\": [\"/home/u/Downloads\"], \"mode\": \"child\", "
            "\"downloads_default\": true, \"ai_on\": false, "
            "\"ai_why\": \"AI 도구를 찾지 못했습니다\", \"waiting_new\": 0, \"waiting_backlog\": 3, "
            "\"analysing\": \"\", \"last_arrival\": \"2027-01-04T08:00:05\"}");
  // Only the heartbeat changes, which shows that running is worked out at the call from the state
  // and the time passed in.
  state.heartbeat = local_iso(now - 1h);
  EXPECT_EQ(watcher_state_json(state, now)["running"], false);
}

}  // namespace
}  // namespace dashboard::server
