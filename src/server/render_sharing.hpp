// Renders shared by the requests for the same page. A request never takes a
// page whose render began before it arrived: it joins the render of its page
// that has not begun yet, or starts one, so what it gets was read after it came
// (a reload right after a memo shows the memo). Of each page at most one render
// runs and one waits to run, and at most `slots` run in all; however many
// requests come at once, the pages in memory are bounded by the renders, not by
// the requests. A page is immutable once rendered and shared by reference.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dashboard::server {

using Page = std::shared_ptr<const std::string>;

class SharedRenders {
 public:
  explicit SharedRenders(std::size_t slots);
  SharedRenders(const SharedRenders&) = delete;
  SharedRenders& operator=(const SharedRenders&) = delete;

  // The page for `key`, made by `render` (this call's, or that of the call
  // whose render it joins) after this call began; waits as long as that takes.
  // Throws what that render threw, to every call that shared it.
  // REQUIRES: calls with equal keys ask for the same page.
  Page render(const std::string& key, const std::function<std::string()>& render);

  // Calls for `key` that wait for its render that has not begun, the one
  // that will make it included; 0 when there is no such render.
  std::size_t joined(const std::string& key) const;

 private:
  struct Batch;
  // `pending` is the render that calls for the key join, not begun yet;
  // `under_way` says that another render of the key runs.
  struct KeyState {
    std::shared_ptr<Batch> pending;
    bool under_way = false;
  };

  mutable std::mutex mutex_;  // guards free_slots_, keys_ and the pending batches' calls
  std::condition_variable changed_;
  std::size_t free_slots_;
  std::map<std::string, KeyState> keys_;  // keys with a render pending or under way
};

}  // namespace dashboard::server
