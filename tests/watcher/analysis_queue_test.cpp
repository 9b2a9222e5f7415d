// The analysis queue: new documents before the backlog, each processing once
// until finished, a stop that ends the wait, a round given up.
#include "watcher/analysis_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace dashboard::watcher {
namespace {

using namespace std::chrono_literals;

// Checks in which order the queue hands out jobs, which repeats it turns away and how a blocked
// next comes to return. A job's paths all derive from one word, so backup_path alone identifies it
// in the expectations. Where next has to block, it runs on a second thread and the test bounds its
// wait for the result.
AnalysisJob job(const std::string& path, const std::string& before = "") { return {path, path + ".hwp", path + ".txt", before}; }

std::vector<std::string> drain(AnalysisQueue& q) {
  std::vector<std::string> order;
  std::stop_source stop;
  // The counts are checked first because next waits on an empty queue, and nothing requests this
  // stop.
  while (q.new_waiting() + q.backlog_waiting() > 0) {
    auto next = q.next(stop.get_token());
    order.push_back(next->backup_path);
    q.finished(next->backup_path);
  }
  return order;
}

TEST(AnalysisQueue, NewDocumentsGoBeforeTheBacklogAndEachIsQueuedOnce) {
  AnalysisQueue q;
  auto taken = q.add_backlog({job("old1", "disabled"), job("old2", "disabled")});
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_TRUE(q.add_new(job("new1")));
  EXPECT_FALSE(q.add_new(job("new1"))) << "already queued";
  // old1 still waits in the backlog, so only old3 is taken.
  EXPECT_TRUE(q.add_backlog({job("old1", "disabled"), job("old3", "ai_failed")}).size() == 1u);
  std::stop_source stop;
  auto first = q.next(stop.get_token());
  EXPECT_EQ(first->backup_path, "new1");
  EXPECT_FALSE(q.add_new(job("new1"))) << "held while it is analysed";
  EXPECT_TRUE(q.add_new(job("new2")));
  q.finished("new1");
  // new2 overtakes old1 and old2 although it was added after them; new1 is absent because it was
  // already handed out.
  EXPECT_EQ(drain(q), (std::vector<std::string>{"new2", "old1", "old2", "old3"}));
  EXPECT_TRUE(q.add_new(job("new1"))) << "finished: may come again";
}

TEST(AnalysisQueue, AGivenUpRoundEmptiesTheBacklogAndAStopEndsTheWait) {
  AnalysisQueue q;
  q.add_backlog({job("a", "disabled"), job("b", "ai_failed")});
  q.add_new(job("n"));
  // Takes the backlog only: the new job n stays queued and comes out first below.
  auto rest = q.take_backlog();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].status_before, "disabled");
  EXPECT_EQ(q.backlog_waiting(), 0u);
  EXPECT_EQ(q.add_backlog({job("a", "disabled")}).size(), 1u) << "given back: may be queued again";
  EXPECT_EQ(drain(q), (std::vector<std::string>{"n", "a"}));

  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return q.next(stop.get_token()); });
  // The time-out shows that next is really blocked, so its return below is due to the stop.
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  stop.request_stop();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get().has_value());
}

TEST(AnalysisQueue, AJobAddedWhileTheThreadWaitsWakesIt) {
  AnalysisQueue q;
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return q.next(stop.get_token()); });
  // Gives the thread time to enter next, so that the job has to wake it and is not simply found
  // there.
  std::this_thread::sleep_for(50ms);
  q.add_new(job("late"));
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(waiting.get()->backup_path, "late");
}

}  // namespace
}  // namespace dashboard::watcher
