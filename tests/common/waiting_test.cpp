// The standard library's semaphores as this build's toolchain has them. The
// render slots and the chat's calls wait on them, and so does a stop callback's
// destructor while its callback still runs on the thread that asked for the
// stop (the chat's stop, the watcher's wake-up, a command's stop). A wake-up
// may never be lost: where one is, a thread waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <semaphore>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs `work`, and ends the whole test program when it has not returned in
// time: a thread that waits for ever cannot be failed any other way.
template <class Work>
void within(std::chrono::seconds limit, Work work) {
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (!done) {
      std::fprintf(stderr, "a wake-up was lost: still waiting after %lld s\n", static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  work();
  done = true;
  watchdog.join();
}

TEST(Waiting, ASemaphoreHandedBackAndForthNeverLosesAWakeUp) {
  within(60s, [] {
    constexpr int ROUNDS = 2000;
    std::binary_semaphore ping{0};
    std::binary_semaphore pong{0};
    std::thread other([&] {
      for (int i = 0; i < ROUNDS; ++i) {
        ping.acquire();
        pong.release();
      }
    });
    for (int i = 0; i < ROUNDS; ++i) {
      ping.release();
      pong.acquire();
    }
    other.join();
  });
}

}  // namespace
