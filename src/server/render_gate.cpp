// The render slots: one counting semaphore for the process, sized once from
// the processors the process may run on.
#include "server/render_gate.hpp"

#include <algorithm>
#include <atomic>
#include <semaphore>

#include "platform/platform.hpp"
#include "render/page.hpp"

namespace dashboard::server {
namespace {

constexpr std::size_t MIN_SLOTS = 2;
constexpr std::size_t MAX_SLOTS = 8;

using Slots = std::counting_semaphore<MAX_SLOTS>;

Slots& slots() {
  static Slots semaphore(static_cast<std::ptrdiff_t>(render_slots()));
  return semaphore;
}

// Renders under way, slots taken or waited for. The last one to finish hands
// the allocator's free memory back: while others still run, what a finished
// render freed is what the next one takes, and handing it back after every
// render would make each of them fault its pages in anew (under steady load,
// four times the processor time of a page).
std::atomic<std::size_t> renders_under_way{0};

class Slot {
 public:
  Slot() { slots().acquire(); }
  ~Slot() { slots().release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
};

}  // namespace

std::size_t render_slots() {
  return std::clamp<std::size_t>(platform::processors_available(), MIN_SLOTS, MAX_SLOTS);
}

std::string render_page_in_turn(const common::Settings& settings, const std::string& page_token,
                                const std::optional<std::string>& view_month) {
  struct UnderWay {
    UnderWay() { renders_under_way.fetch_add(1); }
    ~UnderWay() {
      // Without this the rows, the sets and the parts of finished pages stay
      // with the allocator, one render's worth in every arena a render used.
      if (renders_under_way.fetch_sub(1) == 1) platform::release_allocator_memory();
    }
  } under_way;
  Slot slot;
  return render::render_page(settings, page_token, view_month);
}

}  // namespace dashboard::server
