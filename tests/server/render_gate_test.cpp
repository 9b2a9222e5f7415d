// The render slots: a render that fails gives its slot back, so failures
// never leave later pages waiting for a slot that nobody holds.
#include "server/render_gate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "store/document_store.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

TEST(RenderGate, FailedRendersGiveTheirSlotsBack) {
  testing::TempDir dir;
  auto broken = common::Settings::in_directory(dir / "broken");
  testing::write_text(broken.DB_PATH, std::string(4096, 'x'));
  auto good = common::Settings::in_directory(dir / "good");
  store::record_document(good.DB_PATH, {"a.hwp", "ok"});
  auto rendered = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < 2 * render_slots() + 1; ++i) {
      EXPECT_THROW(render_page_in_turn(broken, "token", std::nullopt), std::runtime_error) << i;
    }
    return render_page_in_turn(good, "token", std::nullopt);
  });
  ASSERT_EQ(rendered.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a slot was never given back";
  EXPECT_NE(rendered.get().find("a.hwp"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::server
