#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/random.h"
#include "tests/support/param_names.h"

namespace {

struct RangeCase {
  double m, n;
  int lo, hi;  // every draw lies in lo..hi and both ends come up
};

std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << "random(" << c.m << ", " << c.n << ")"; }

class RandomRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomRange, StaysInRangeAndHitsBothEnds) {
  const RangeCase c = GetParam();
  eng::seedRandom(1234);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    int v = eng::random(c.m, c.n);
    ASSERT_GE(v, c.lo) << "random(" << c.m << ", " << c.n << ")";
    ASSERT_LE(v, c.hi) << "random(" << c.m << ", " << c.n << ")";
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomRange,
                         ::testing::Values(RangeCase{1, 6, 1, 6},
                                           RangeCase{0, 4, 0, 4},
                                           RangeCase{2.7, 5.9, 2, 5},      // fractions cut down
                                           RangeCase{-2.7, 2.9, -2, 2},    // negatives cut toward zero
                                           RangeCase{10, 40, 10, 40},
                                           RangeCase{5, 2, 2, 5},          // reversed bounds swap
                                           RangeCase{3, 3, 3, 3},
                                           RangeCase{3.9, 3.1, 3, 3}), cmtest::ReadableName());

TEST(Random, OneBoundDrawsFromOneToN) {
  eng::seedRandom(99);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = eng::random(6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Random, EmptyOneBoundRangeGivesOne) {
  for (int n : {1, 0, -1, -1000, INT_MIN}) EXPECT_EQ(eng::random(n), 1) << n;
}

TEST(Random, ExtremeBoundsAreClampedNotUndefined) {
  EXPECT_EQ(eng::random(1e300, 1e300), INT_MAX);
  EXPECT_EQ(eng::random(-1e300, -1e300), INT_MIN);
  EXPECT_EQ(eng::random(NAN, NAN), 0);
  EXPECT_EQ(eng::random(INFINITY, INFINITY), INT_MAX);
  eng::seedRandom(5);
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    int w = eng::random(-1e300, 1e300);  // clamped to the whole int range
    negative |= w < 0;
    positive |= w > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, UnitDrawIsHalfOpen) {
  eng::seedRandom(7);
  double lo = 1, hi = 0;
  for (int i = 0; i < 10000; ++i) {
    double v = eng::random01();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 0.99);
}

std::vector<int> draws() {
  std::vector<int> v;
  for (int i = 0; i < 20; ++i) v.push_back(eng::random(1000));
  return v;
}

TEST(Random, FixedSeedRepeatsAndSurvivesClockReseed) {
  eng::seedRandom(2024);
  std::vector<int> first = draws();
  eng::seedRandom(2024);
  eng::seedRandomFromClock();  // a module asking for a clock seed must not break a fixed run
  EXPECT_TRUE(eng::randomSeedFixed());
  EXPECT_EQ(draws(), first);
  eng::seedRandom(2025);
  EXPECT_NE(draws(), first);
}

// The draws of a seed are the same in every build: the native one (libstdc++)
// and the web one (libc++) map the generator's outputs by the same arithmetic,
// so a scripted run plays the same turns in both. These values were taken from
// the native build; a standard library distribution in their place changes them.
TEST(Random, SeedGivesTheSameDrawsInEveryBuild) {
  eng::seedRandom(2027);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(eng::random(1, 100));
  for (int i = 0; i < 4; ++i) got.push_back(eng::random(-5, 5));
  EXPECT_EQ(got, (std::vector<int>{62, 28, 70, 88, 33, 4, 93, 65, -5, 5, 2, 2}));
  EXPECT_DOUBLE_EQ(eng::random01(), 0.84177022520006028);
}

}  // namespace
