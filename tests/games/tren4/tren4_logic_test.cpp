// The train game's number rules: the range of each turn and the pool the
// wagons draw from.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/random.h"
#include "games/tren4/tren4_logic.h"

namespace {

struct RangeCase {
  int nivel, first, afterOneTurn, poolMax;
};

class TrenRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TrenRange, TheFirstTurnOfARunDrawsFromItsPool) {
  const RangeCase c = GetParam();
  EXPECT_EQ(cm::tren::firstRange(c.nivel), c.first);
  const int r = cm::tren::nextRange(c.first, c.nivel);
  EXPECT_EQ(r, c.afterOneTurn);
  const auto pool = cm::tren::poolFor(r);
  ASSERT_EQ(static_cast<int>(pool.size()), r + 4);
  EXPECT_EQ(pool.front(), 2);
  EXPECT_EQ(pool.back(), c.poolMax);
}

// Easy: R = 3, pool 2..8; medium: R = 10, pool 2..15; hard: R = 17, pool 2..22.
INSTANTIATE_TEST_SUITE_P(Levels, TrenRange,
                         ::testing::Values(RangeCase{1, 1, 3, 8}, RangeCase{2, 6, 10, 15}, RangeCase{3, 11, 17, 22}));

TEST(TrenRange, EachTurnWidensByTwiceTheCurrentNivel) {
  int r = cm::tren::firstRange(1);
  r = cm::tren::nextRange(r, 1);  // 3
  r = cm::tren::nextRange(r, 1);  // 5: the pool grows by 2
  EXPECT_EQ(cm::tren::poolFor(r).back(), 10);
  r = cm::tren::nextRange(r, 2);  // nivel raised during the run: the new one counts
  EXPECT_EQ(r, 9);
}

TEST(TrenPool, AShuffledPoolHoldsEveryValueOnceSoTheFourWagonsDiffer) {
  eng::seedRandom(11);
  std::set<std::vector<int>> orders;
  for (int k = 0; k < 40; ++k) {
    auto pool = cm::tren::drawPool(3);
    orders.insert(pool);
    auto sorted = pool;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, cm::tren::poolFor(3));
    EXPECT_EQ(std::set<int>(pool.begin(), pool.begin() + 4).size(), 4u);
  }
  EXPECT_GT(orders.size(), 30u) << "the pool is shuffled afresh each turn";
}

}  // namespace
