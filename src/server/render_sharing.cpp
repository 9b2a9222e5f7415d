// A batch is the calls that share one render: the first starts it and renders,
// the others wait for its future. It stops taking calls the moment its render
// begins, under the same lock that the calls take to join.
#include "server/render_sharing.hpp"

#include <exception>
#include <future>

namespace dashboard::server {

struct SharedRenders::Batch {
  std::promise<Page> promise;
  std::shared_future<Page> page = promise.get_future().share();
  std::size_t calls = 1;
};

SharedRenders::SharedRenders(std::size_t slots) : free_slots_(slots) {}

Page SharedRenders::render(const std::string& key, const std::function<std::string()>& render) {
  std::unique_lock lock(mutex_);
  KeyState& state = keys_[key];  // stays in place while this call's batch is pending or under way
  if (state.pending) {
    ++state.pending->calls;
    std::shared_future<Page> page = state.pending->page;
    lock.unlock();
    return page.get();
  }
  auto batch = std::make_shared<Batch>();
  state.pending = batch;
  changed_.wait(lock, [&] { return !state.under_way && free_slots_ > 0; });
  state.pending.reset();
  state.under_way = true;
  --free_slots_;
  lock.unlock();

  Page page;
  std::exception_ptr failure;
  try {
    page = std::make_shared<const std::string>(render());
  } catch (...) {
    failure = std::current_exception();
  }

  lock.lock();
  state.under_way = false;
  ++free_slots_;
  if (!state.pending) keys_.erase(key);
  changed_.notify_all();
  lock.unlock();

  if (failure) {
    batch->promise.set_exception(failure);
    std::rethrow_exception(failure);
  }
  batch->promise.set_value(page);
  return page;
}

std::size_t SharedRenders::joined(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(key);
  return it == keys_.end() || !it->second.pending ? 0 : it->second.pending->calls;
}

}  // namespace dashboard::server
