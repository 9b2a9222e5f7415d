// Threads that wait for their next connection. A new thread costs its start
// and end (the stack mapped and handed back, the address space changed under
// every other thread), about half of what a status poll costs; a thread that
// goes on to the next connection saves both.
#include "server/connection_threads.hpp"

#include <algorithm>
#include <thread>

namespace dashboard::server {

ConnectionThreads::ConnectionThreads(const Timing& timing) : state_(std::make_shared<State>()) {
  state_->timing = timing;
}

void ConnectionThreads::run(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->waiting > state_->handed.size()) {
      state_->handed.push_back(std::move(job));
      state_->wake.notify_one();
      return;
    }
  }
  std::thread([state = state_, job = std::move(job)]() mutable { work(state, std::move(job)); }).detach();
}

std::size_t ConnectionThreads::idle() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting - state_->handed.size();
}

ConnectionThreads::Job ConnectionThreads::wait_for_job(State& state, std::unique_lock<std::mutex>& lock,
                                                       std::chrono::milliseconds wait) {
  ++state.waiting;
  bool handed = state.wake.wait_for(lock, wait, [&] { return !state.handed.empty(); });
  --state.waiting;
  if (!handed) return Job();
  Job job = std::move(state.handed.front());
  state.handed.pop_front();
  return job;
}

void ConnectionThreads::work(const std::shared_ptr<State>& state, Job job) {
  const Timing& timing = state->timing;
  for (;;) {
    job();
    job = Job();  // the connection's resources go before the thread waits
    std::unique_lock lock(state->mutex);
    ++state->finished;
    if (state->waiting >= timing.max_idle) return;
    job = wait_for_job(*state, lock, std::min(timing.settle, timing.idle_wait));
    if (!job.valid()) {
      // Out of the count of waiting threads meanwhile: no job waits for this.
      if (state->settled_at != state->finished) {
        state->settled_at = state->finished;
        lock.unlock();
        timing.when_idle();
        lock.lock();
      }
      // While this thread was out of the count, others may have finished
      // their jobs and filled it: the bound is checked again on rejoining.
      if (state->waiting >= timing.max_idle) return;
      job = wait_for_job(*state, lock, timing.idle_wait - timing.settle);
      if (!job.valid()) return;
    }
  }
}

}  // namespace dashboard::server
