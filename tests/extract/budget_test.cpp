// The budget's memory held at once: holds that take and give back, a limit
// that refuses what would pass it and says so in Korean, and strings grown
// within it, their old and new buffers held together while the bytes move.
#include "extract/budget.hpp"

#include <gtest/gtest.h>

#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

Limits held_at_most(std::uint64_t bytes) {
  Limits limits;
  limits.max_held_bytes = bytes;
  return limits;
}

TEST(BudgetHold, HoldsUntilItEndsAndRefusesPastTheLimit) {
  constexpr std::uint64_t MB = 1 << 20;
  Budget budget(held_at_most(3 * MB));
  {
    Hold a(budget, 2 * MB);
    EXPECT_EQ(budget.held(), 2 * MB);
    a.set(2 * MB + 500);
    EXPECT_EQ(budget.held(), 2 * MB + 500);
    try {
      Hold b(budget, MB);
      ADD_FAILURE() << "held past the limit";
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, Status::failed);
      EXPECT_EQ(f.reason, "문서를 읽는 데 메모리가 너무 많이 필요합니다 (3MB 한도 초과)");
    }
    EXPECT_THROW(a.set(3 * MB + 1), Failure);
    EXPECT_EQ(a.bytes(), 2 * MB + 500) << "a refused hold keeps what it held";
    Hold moved(std::move(a));
    a.set(0);
    EXPECT_EQ(budget.held(), 2 * MB + 500) << "a hold moves with what it holds";
    Hold rest(budget, MB - 500);
    EXPECT_EQ(budget.held_left(), 0u);
  }
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_EQ(budget.peak_held(), 3 * MB);
}

TEST(BudgetHold, AStringGrowsWithinWhatIsLeft) {
  Budget budget(held_at_most(1 << 20));
  Hold hold(budget);
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    reserve_held(text, text.size() + 100, hold);
    text.append(100, 'x');
    ASSERT_EQ(hold.bytes(), text.capacity()) << "after " << i;
  }
  EXPECT_LT(text.capacity(), 2 * text.size() + 100) << "grows geometrically, no more";
  // The old and the new buffer were held together while the bytes moved.
  EXPECT_GE(budget.peak_held(), text.capacity() + text.capacity() / 2);

  // Doubling would not fit beside the old buffer: the new one takes what is
  // left, and appending goes on within it.
  Budget tight(held_at_most(300'000));
  Hold held(tight);
  std::string grown;
  reserve_held(grown, 100'000, held);
  grown.append(100'000, 'y');
  reserve_held(grown, 100'001, held);
  EXPECT_EQ(grown.capacity(), 200'000u);
  EXPECT_EQ(grown, std::string(100'000, 'y'));
  std::string before = grown;
  EXPECT_THROW(reserve_held(grown, 200'001, held), Failure);
  EXPECT_EQ(grown, before) << "a refused growth leaves the string as it was";
  EXPECT_EQ(held.bytes(), grown.capacity());

  free_held(grown, held);
  EXPECT_EQ(tight.held(), 0u);
}

TEST(BudgetHold, AReplacementTakesTheOldOnesPlace) {
  Budget budget(held_at_most(1000));
  Hold hold(budget);
  std::string text;
  reserve_held(text, 400, hold);
  Hold fresh_hold(budget, 500);
  std::string fresh(500, 'z');
  replace_held(text, hold, std::move(fresh), fresh_hold);
  EXPECT_EQ(text, std::string(500, 'z'));
  EXPECT_EQ(fresh_hold.bytes(), 0u);
  EXPECT_EQ(budget.held(), text.capacity());
}

}  // namespace
}  // namespace dashboard::extract
