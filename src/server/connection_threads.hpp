// The threads that connections run on. Every connection starts at once on a
// thread of its own and never waits for another: it goes to a thread that is
// idle, or to a new thread when none is. A thread that has finished its
// connection waits idle for the next one for a while, then ends; none of them
// keeps the process alive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace dashboard::server {

class ConnectionThreads {
 public:
  using Job = std::packaged_task<void()>;

  struct Timing {
    // How long a thread waits for its next job before it ends.
    std::chrono::milliseconds idle_wait;
    // How many threads wait at most; a thread beyond them ends at once.
    std::size_t max_idle;
    // After this long without a job, a waiting thread calls `when_idle` once
    // (unless no job has finished since the last call), not waiting meanwhile,
    // so a job never waits for it.
    std::chrono::milliseconds settle;
    void (*when_idle)();
  };

  explicit ConnectionThreads(const Timing& timing);

  // Starts `job` at once on an idle thread, or on a new thread when none is
  // idle. Throws std::system_error, with `job` destroyed, when no thread can
  // be started. REQUIRES: `job` does not throw.
  void run(Job job);

  // Threads waiting for a job now.
  std::size_t idle() const;

 private:
  // Shared by the threads, which may outlive the owner of this object.
  // `mutex` guards `waiting` (threads inside their wait), `handed` (jobs given
  // to waiting threads and not yet taken) and the two job counts; there are
  // never more jobs handed than threads waiting, so each is taken at once.
  struct State {
    Timing timing;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::size_t waiting = 0;
    std::deque<Job> handed;
    unsigned long long finished = 0;     // jobs done so far
    unsigned long long settled_at = 0;   // `finished` at the last call of when_idle
  };

  static void work(const std::shared_ptr<State>& state, Job job);
  // Waits up to `wait` for a job handed to this thread; REQUIRES: `lock` holds
  // the mutex. Returns the job, or an empty one when none came.
  static Job wait_for_job(State& state, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);

  std::shared_ptr<State> state_;
};

}  // namespace dashboard::server
