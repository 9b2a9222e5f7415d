// The render slots: one counting semaphore for the process, sized once from
// the processors the process may run on.
#include "server/render_gate.hpp"

#include <algorithm>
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
  std::string page;
  {
    Slot slot;
    page = render::render_page(settings, page_token, view_month);
  }
  // The rows, the sets and the parts of the page are free now; without this
  // they stay with the allocator for the thread's next request, one render's
  // worth in every arena that a render has used.
  platform::release_allocator_memory();
  return page;
}

}  // namespace dashboard::server
