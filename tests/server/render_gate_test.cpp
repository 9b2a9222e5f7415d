// The render slots and the shared renders with the real page: a render that
// fails gives its slot back, so failures never leave later pages waiting for a
// slot that nobody holds; calls at once for different pages (another token,
// another month, another state) each get their own.
#include "server/render_gate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "store/document_store.hpp"
#include "support/server_fixture.hpp"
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
  EXPECT_NE(rendered.get()->find("a.hwp"), std::string::npos);
}

TEST(RenderGate, CallsAtOnceForDifferentPagesGetTheirOwn) {
  testing::TempDir dir;
  const auto one = common::Settings::in_directory(dir / "one");
  const auto other = common::Settings::in_directory(dir / "other");
  store::NewDocument doc;
  doc.status = "ok";
  doc.filename = "one.hwp";
  store::record_document(one.DB_PATH, doc);
  doc.filename = "other.hwp";
  store::record_document(other.DB_PATH, doc);
  struct Call {
    const common::Settings* settings;
    std::string token;
    std::optional<std::string> month;
    const char* shown;
  };
  // A month other than this one, so its calendar tells it from the default.
  const int month = common::today_local().month % 12 + 1;
  const std::string month_vars = "var calMonth=" + std::to_string(month) + ";";
  std::vector<Call> calls;
  for (int i = 0; i < 24; ++i) {
    calls.push_back({i % 3 == 2 ? &other : &one, i % 2 ? "token-b" : "token-a",
                     i % 4 == 3 ? std::optional<std::string>("2026-" + std::to_string(month)) : std::nullopt,
                     i % 3 == 2 ? "other.hwp" : "one.hwp"});
  }
  std::vector<std::future<Page>> pages;
  for (const Call& c : calls) {
    pages.push_back(std::async(std::launch::async, [&c] { return render_page_in_turn(*c.settings, c.token, c.month); }));
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    Page page = pages[i].get();
    EXPECT_EQ(testing::page_token_of(*page), calls[i].token);
    EXPECT_NE(page->find(calls[i].shown), std::string::npos);
    EXPECT_EQ(page->find(month_vars) != std::string::npos, calls[i].month.has_value());
  }
}

}  // namespace
}  // namespace dashboard::server
