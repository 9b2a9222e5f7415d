// The render slots and the sharing of renders: one SharedRenders for the
// process, with as many slots as the processors the process may run on.
#include "server/render_gate.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/platform.hpp"
#include "render/page.hpp"

namespace dashboard::server {
namespace {

constexpr std::size_t MIN_SLOTS = 2;
constexpr std::size_t MAX_SLOTS = 8;

SharedRenders& shared_renders() {
  static SharedRenders renders(render_slots());
  return renders;
}

// Calls waiting for a page. The last one to get its page hands the
// allocator's free memory back: while others still wait, what a finished
// render freed is what the next one takes, and handing it back after every
// render would make each of them fault its pages in anew (under steady load,
// four times the processor time of a page).
std::atomic<std::size_t> calls_under_way{0};

// What makes two calls ask for the same page. The settings are told apart by
// the object: the server's one record serves all its requests, and a record
// cannot be destroyed while a call that uses it waits.
std::string page_key(const common::Settings& settings, const std::string& page_token,
                     const std::optional<std::string>& view_month) {
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&settings));
  key += '\n';
  key += page_token;
  key += '\n';
  if (view_month) key += "month=" + *view_month;
  return key;
}

}  // namespace

std::size_t render_slots() {
  return std::clamp<std::size_t>(platform::processors_available(), MIN_SLOTS, MAX_SLOTS);
}

Page render_page_in_turn(const common::Settings& settings, const std::string& page_token,
                         const std::optional<std::string>& view_month) {
  struct UnderWay {
    UnderWay() { calls_under_way.fetch_add(1); }
    ~UnderWay() {
      // Without this the rows, the sets and the parts of finished pages stay
      // with the allocator, one render's worth in every arena a render used.
      if (calls_under_way.fetch_sub(1) == 1) platform::release_allocator_memory();
    }
  } under_way;
  return shared_renders().render(page_key(settings, page_token, view_month),
                                 [&] { return render::render_page(settings, page_token, view_month); });
}

}  // namespace dashboard::server
