// Connection threads: every job starts at once, also while all others block;
// a finished thread lets go of its job, takes the next one and ends after its
// idle wait; no more threads wait than allowed, also after one has been out
// of the count to hand memory back; a quiet spell calls when_idle once.
#include "server/connection_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

std::atomic<int> idle_calls{0};
void count_idle_calls() { ++idle_calls; }

ConnectionThreads::Timing timing(std::chrono::milliseconds idle_wait, std::size_t max_idle,
                                 std::chrono::milliseconds settle = 50ms) {
  return {idle_wait, max_idle, settle, count_idle_calls};
}

// Waits until `done` holds, for at most five seconds.
template <typename F>
bool eventually(F done) {
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// Jobs that each wait for all of them to have started: they only finish when
// none of them waited for another.
TEST(ConnectionThreads, EveryJobStartsAtOnceWhileTheOthersBlock) {
  constexpr int JOBS = 40;
  ConnectionThreads threads(timing(10s, 8));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::mutex mutex;
    std::condition_variable all_started;
    int started = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < JOBS; ++i) {
      threads.run(ConnectionThreads::Job([&] {
        std::unique_lock lock(mutex);
        if (++started == JOBS) all_started.notify_all();
        if (all_started.wait_for(lock, 5s, [&] { return started == JOBS; })) ++finished;
      }));
    }
    ASSERT_TRUE(eventually([&] { return finished == JOBS; })) << finished << " of " << JOBS;
    // After the first round the threads that stayed take the next jobs.
    EXPECT_TRUE(eventually([&] { return threads.idle() == 8; })) << threads.idle();
  }
}

TEST(ConnectionThreads, AFinishedThreadTakesTheNextJobAndEndsAfterItsIdleWait) {
  ConnectionThreads threads(timing(300ms, 4, 100ms));
  std::set<std::thread::id> ids;
  std::mutex mutex;
  for (int i = 0; i < 5; ++i) {
    std::atomic<bool> ran{false};
    threads.run(ConnectionThreads::Job([&] {
      std::lock_guard lock(mutex);
      ids.insert(std::this_thread::get_id());
      ran = true;
    }));
    ASSERT_TRUE(eventually([&] { return ran && threads.idle() == 1; }));
  }
  EXPECT_EQ(ids.size(), 1u);  // one thread served all five, one after the other
  EXPECT_TRUE(eventually([&] { return threads.idle() == 0; }));
}

// A thread that has had no job for the settle time calls when_idle once, and
// not again while no job has finished since.
TEST(ConnectionThreads, ASettledThreadCallsWhenIdleOncePerQuietSpell) {
  idle_calls = 0;
  ConnectionThreads threads(timing(10s, 4, 50ms));
  for (int i = 0; i < 3; ++i) threads.run(ConnectionThreads::Job([] {}));
  EXPECT_TRUE(eventually([&] { return idle_calls == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(idle_calls, 1);
  threads.run(ConnectionThreads::Job([] {}));
  EXPECT_TRUE(eventually([&] { return idle_calls == 2; }));
  EXPECT_TRUE(eventually([&] { return threads.idle() >= 1; }));
}

// when_idle runs outside the count of waiting threads and may take a while
// (handing memory back takes the allocator's locks). Threads that finish
// meanwhile fill the count; the one coming back must not go beyond it.
// The first call is the slow one.
std::atomic<int> slow_calls_started{0};
std::atomic<bool> slow_call_done{false};
void slow_first_idle_call() {
  if (++slow_calls_started != 1) return;
  std::this_thread::sleep_for(300ms);
  slow_call_done = true;
}

TEST(ConnectionThreads, NoMoreThreadsWaitThanAllowedAfterASlowIdleCall) {
  ConnectionThreads threads({10s, 2, 50ms, slow_first_idle_call});
  auto run_two_at_once = [&] {
    std::mutex mutex;
    std::condition_variable both;
    int started = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
      threads.run(ConnectionThreads::Job([&] {
        std::unique_lock lock(mutex);
        if (++started == 2) both.notify_all();
        both.wait_for(lock, 5s, [&] { return started == 2; });
        ++finished;
      }));
    }
    ASSERT_TRUE(eventually([&] { return finished == 2; }));
  };
  run_two_at_once();
  ASSERT_TRUE(eventually([&] { return slow_calls_started == 1; }));
  run_two_at_once();  // while one idle thread is out of the count
  ASSERT_TRUE(eventually([&] { return slow_call_done.load(); }));
  std::this_thread::sleep_for(100ms);
  EXPECT_LE(threads.idle(), 2u);
}

TEST(ConnectionThreads, AJobGivesUpWhatItHoldsBeforeItsThreadWaits) {
  ConnectionThreads threads(timing(10s, 4));
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  threads.run(ConnectionThreads::Job([held = std::move(held)] {}));
  EXPECT_TRUE(eventually([&] { return watch.expired() && threads.idle() == 1; }));
}

}  // namespace
}  // namespace dashboard::server
