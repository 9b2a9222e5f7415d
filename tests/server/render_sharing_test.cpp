// Shared renders with renders that the test holds open: a call that comes
// while its page renders gets the next render, which shows what was written
// before the call; the calls that come meanwhile all share that one; a failure
// reaches all of them and frees the slot; slots bound the renders of
// different pages.
#include "server/render_sharing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;

// Runs SharedRenders on std::async threads and fixes the order of events with HeldRenders. A test
// starts a render, waits until it has begun, changes the data, starts further calls, polls
// joined() until they are counted, and then lets renders finish one by one. Each page text carries
// the data value its render copied at the start, so the text tells which render served a call. The
// counters in HeldRenders are shared by the render threads and the test thread under one mutex. A
// release given before the later calls have joined would let the first render end early, and the
// expected counts would no longer hold.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// A render that reports that it began and then waits until the test lets
// renders finish; it returns the data as it was when it began.
class HeldRenders {
 public:
  std::function<std::string()> render(const std::string& name = "page") {
    // The name is copied because the callable outlives the argument; this is a plain pointer, so
    // the HeldRenders must outlive its renders. The tests declare it before their futures, whose
    // destructors wait for the threads.
    return [this, name] {
      int data = 0;
      {
        std::unique_lock lock(mutex_);
        // Copied before the wait, so a write made while this render is held does not show in it:
        // write(1), begin, write(2) still gives "page at 1".
        data = data_;
        ++began_;
        ++running_;
        most_at_once_ = std::max(most_at_once_, running_);
        changed_.notify_all();
        // Waiting gives up the mutex, which lets write, began and finish_one run while the render
        // is held.
        changed_.wait(lock, [&] { return released_ > 0; });
        // One release lets one render through; with several held, which one goes is not fixed.
        --released_;
        --running_;
      }
      // A negative value plays the failing read. It throws after the counters are settled, so a
      // failed render is counted like a finished one.
      if (data < 0) throw std::runtime_error("the database is locked");
      return name + " at " + std::to_string(data);
    };
  }
  void write(int data) {
    std::lock_guard lock(mutex_);
    data_ = data;
  }
  void wait_until_began(int renders) {
    std::unique_lock lock(mutex_);
    // began_ counts renders over the whole test, not those running now, so successive waits ask
    // for 1, 2 and 3.
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [&] { return began_ >= renders; })) << began_ << " began";
  }
  void finish_one() {
    std::lock_guard lock(mutex_);
    // Releases add up, so one given before its render reaches the wait is not lost.
    ++released_;
    changed_.notify_all();
  }
  int began() {
    std::lock_guard lock(mutex_);
    return began_;
  }
  int most_at_once() {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int data_ = 0;
  int began_ = 0;
  int running_ = 0;
  int most_at_once_ = 0;
  int released_ = 0;
};

TEST(SharedRenders, ACallDuringARenderGetsTheNextOneWithWhatWasWrittenBeforeIt) {
  SharedRenders renders(4);
  HeldRenders held;
  held.write(1);
  auto first = std::async(std::launch::async, [&] { return renders.render("/", held.render()); });
  held.wait_until_began(1);
  held.write(2);  // a memo saved while the page renders, then the reload
  auto second = std::async(std::launch::async, [&] { return renders.render("/", held.render()); });
  // The second thread may not have called render yet. Finishing the first render before it has
  // joined would skip the case under test.
  ASSERT_TRUE(eventually([&] { return renders.joined("/") == 1; }));
  EXPECT_EQ(held.began(), 1) << "a second render of the same page began while the first ran";
  held.finish_one();
  EXPECT_EQ(*first.get(), "page at 1");
  held.wait_until_began(2);
  held.finish_one();
  EXPECT_EQ(*second.get(), "page at 2");
  // Three of the four slots were free, so it is the shared key that held the second render back,
  // not a lack of slots.
  EXPECT_EQ(held.most_at_once(), 1);
}

TEST(SharedRenders, TheCallsThatComeDuringARenderShareTheNextOne) {
  SharedRenders renders(8);
  HeldRenders held;
  auto first = std::async(std::launch::async, [&] { return renders.render("/", held.render()); });
  held.wait_until_began(1);
  held.write(7);
  constexpr std::size_t CALLS = 24;
  std::vector<std::future<Page>> waiting;
  for (std::size_t i = 0; i < CALLS; ++i) {
    waiting.push_back(std::async(std::launch::async, [&] { return renders.render("/", held.render()); }));
  }
  ASSERT_TRUE(eventually([&] { return renders.joined("/") == CALLS; })) << renders.joined("/");
  held.finish_one();
  held.wait_until_began(2);
  held.finish_one();
  Page shared = waiting.front().get();
  EXPECT_EQ(*shared, "page at 7");
  // Compares the Page handles, not their text: equal text in a separate copy would fail.
  for (std::size_t i = 1; i < CALLS; ++i) EXPECT_EQ(waiting[i].get(), shared) << "call " << i << " has a copy of its own";
  EXPECT_NE(first.get(), shared);
  // 25 calls cost two renders, one for the first call and one for the 24 that joined.
  EXPECT_EQ(held.began(), 2);
  EXPECT_EQ(renders.joined("/"), 0u);
}

TEST(SharedRenders, AFailedRenderFailsEveryCallThatSharedItAndFreesItsSlot) {
  // With a single slot, one that a failed render kept would block the next render for good.
  SharedRenders renders(1);
  HeldRenders held;
  auto first = std::async(std::launch::async, [&] { return renders.render("/", held.render()); });
  held.wait_until_began(1);
  // The first render has already copied 0, so only the shared second one meets the -1 and throws.
  held.write(-1);
  std::vector<std::future<Page>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(std::async(std::launch::async, [&] { return renders.render("/", held.render()); }));
  }
  ASSERT_TRUE(eventually([&] { return renders.joined("/") == 5; }));
  held.finish_one();
  held.wait_until_began(2);
  held.finish_one();
  EXPECT_EQ(*first.get(), "page at 0");
  for (auto& call : waiting) EXPECT_THROW(call.get(), std::runtime_error);

  held.write(3);
  auto after = std::async(std::launch::async, [&] { return renders.render("/", held.render()); });
  held.wait_until_began(3);
  held.finish_one();
  ASSERT_EQ(after.wait_for(10s), std::future_status::ready) << "the failed render kept its slot";
  EXPECT_EQ(*after.get(), "page at 3");
}

TEST(SharedRenders, SlotsBoundTheRendersOfDifferentPages) {
  SharedRenders renders(2);
  HeldRenders held;
  std::vector<std::future<Page>> calls;
  for (const char* month : {"2026-01", "2026-02", "2026-03"}) {
    calls.push_back(std::async(std::launch::async, [&, month] { return renders.render(month, held.render(month)); }));
  }
  held.wait_until_began(2);
  // Which two months get the slots depends on thread timing, so the sum over the three keys is
  // checked, not one named month.
  ASSERT_TRUE(eventually([&] {
    return renders.joined("2026-01") + renders.joined("2026-02") + renders.joined("2026-03") == 1;
  }));
  EXPECT_EQ(held.began(), 2) << "a third render began with two slots";
  held.finish_one();
  held.wait_until_began(3);
  // Two renders are held at this point, and each needs a release of its own.
  held.finish_one();
  held.finish_one();
  std::vector<std::string> pages;
  for (auto& call : calls) pages.push_back(*call.get());
  // The futures are read in call order, so the list is the same whichever render ended first.
  EXPECT_EQ(pages, (std::vector<std::string>{"2026-01 at 0", "2026-02 at 0", "2026-03 at 0"}));
  EXPECT_EQ(held.most_at_once(), 2);
}

}  // namespace
}  // namespace dashboard::server
