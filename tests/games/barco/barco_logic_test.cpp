// The fishing-boat game's number rules: the target of each turn, the values
// the fish carry, which fish the hook catches, which taps cast, the score.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/random.h"
#include "games/barco/barco_logic.h"
#include "kit/calc_text.h"

namespace {

using cm::barco::FishSpot;

// The smallest and largest step a level may add to the target. The cases follow 2 * nivel + 1 to 3
// * nivel, so level 3 gives 7 to 9.
struct StepCase {
  int nivel, least, most;
};

class BarcoTarget : public ::testing::TestWithParam<StepCase> {};

TEST_P(BarcoTarget, EachTurnAddsTwiceTheLevelAndAtMostTheLevelMore) {
  const StepCase c = GetParam();
  eng::seedRandom(11);
  std::set<int> steps;
  // Subtracting the starting target leaves the step alone. The set is ordered, so its ends are the
  // extremes, and its size then shows that no step between them is missing.
  for (int k = 0; k < 400; ++k) steps.insert(cm::barco::nextTarget(20, c.nivel) - 20);
  EXPECT_EQ(*steps.begin(), c.least);
  EXPECT_EQ(*steps.rbegin(), c.most);
  EXPECT_EQ(static_cast<int>(steps.size()), c.most - c.least + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, BarcoTarget,
                         ::testing::Values(StepCase{1, 3, 3}, StepCase{2, 5, 6}, StepCase{3, 7, 9}));

TEST(BarcoTarget, TheFirstTurnOfARunAtEasyHasSeven) {
  // Level 1 has a single possible step, 3, so the result is fixed without seeding the generator.
  EXPECT_EQ(cm::barco::nextTarget(cm::barco::kFirstTarget, 1), 7);
}

TEST(BarcoFish, ValuesRunFromTwoToTwoPastTheTargetAndAboutAThirdOrMoreAreTheTarget) {
  eng::seedRandom(3);
  const int target = 12, n = 6000;
  std::map<int, int> seen;
  // A missing key starts at 0 in the map, so the first sight of a value counts as 1. For target 12
  // the values are 2 to 14, which makes 13 keys, or target + 1.
  for (int k = 0; k < n; ++k) ++seen[cm::barco::fishValue(target)];
  EXPECT_EQ(seen.begin()->first, 2);
  EXPECT_EQ(seen.rbegin()->first, target + 2);
  EXPECT_EQ(static_cast<int>(seen.size()), target + 1);
  // 1/3 + 2/3 * 1/13 of them: 0.385.
  const double share = static_cast<double>(seen[target]) / n;
  // With 6000 draws the share strays by about 0.006 as a standard deviation, so these bounds leave
  // more than five of them on either side of 0.385.
  EXPECT_GT(share, 0.35);
  EXPECT_LT(share, 0.42);
}

TEST(BarcoFish, EveryCalculationMakesItsValueWithWholeNumbersAndNoNegative) {
  eng::seedRandom(5);
  for (int v = 2; v <= 40; ++v)
    for (int k = 0; k < 50; ++k) {
      // The 2 goes with the bound checked below: a difference starts at no more than twice its
      // value. For 5 that allows 5-0 up to 10-5.
      const cm::Calc c = cm::drawSumOrDifference(v, 2);
      EXPECT_EQ(c.value(), v) << c.text();
      EXPECT_GE(c.b, 0) << c.text();
      if (c.op == '+') {
        EXPECT_GE(c.a, 1) << c.text();
      }
      if (c.op == '-') {
        EXPECT_LE(c.a, 2 * v) << c.text();
      }
    }
}

// The total of a sum is its largest number, and a difference that takes nothing away, 7-0, still
// files under 7.
TEST(BarcoFish, TheJournalFilesASumUnderItsTotalAndADifferenceUnderItsFirstNumber) {
  EXPECT_EQ(cm::barco::largestOf({3, '+', 4}), 7);
  EXPECT_EQ(cm::barco::largestOf({12, '-', 5}), 12);
  EXPECT_EQ(cm::barco::largestOf({7, '-', 0}), 7);
}

// The expected result is an index into fish, not an identifier, and -1 means that nothing was
// caught.
struct CatchCase {
  const char* what;
  std::vector<FishSpot> fish;
  float hx, hy;
  int caught;
};

class BarcoCatch : public ::testing::TestWithParam<CatchCase> {};

// The reach includes its edge: a fish exactly 100 away is caught, while one offset by 70.8 both
// ways is about 100.1 away and is not. The nearest fish wins wherever it stands in the list, and a
// tie goes to the later index, so turning the comparison from "no farther" into "nearer" would
// change which fish is taken.
TEST_P(BarcoCatch, TheFishNearestTheHookWithinAHundredUnitsIsCaught) {
  const CatchCase& c = GetParam();
  EXPECT_EQ(cm::barco::caughtFish(c.fish, c.hx, c.hy), c.caught) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarcoCatch,
    ::testing::Values(CatchCase{"no fish", {}, 300, 500, -1},
                      CatchCase{"one fish on the hook", {{300, 500}}, 300, 500, 0},
                      CatchCase{"exactly 100 away", {{400, 500}}, 300, 500, 0},
                      CatchCase{"just beyond 100", {{370.8f, 570.8f}}, 300, 500, -1},
                      CatchCase{"dead centre on the first, a later one 85 away", {{300, 500}, {385, 500}}, 300, 500, 0},
                      CatchCase{"the later one nearer", {{300, 560}, {330, 500}}, 320, 500, 1},
                      CatchCase{"equally near: the later", {{280, 500}, {360, 500}}, 320, 500, 1},
                      CatchCase{"of three in reach, the nearest", {{380, 500}, {322, 503}, {250, 500}}, 320, 500, 1},
                      CatchCase{"a later one out of reach", {{330, 500}, {700, 500}}, 320, 500, 0},
                      CatchCase{"three, middle within", {{100, 500}, {340, 540}, {900, 600}}, 320, 500, 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The line lies at 450 and does not itself cast; 451 is the first whole position that does. A busy
// hook refuses a touch that would otherwise be low enough.
TEST(BarcoCast, OnlyATouchBelowTheLineWithTheHookFreeCasts) {
  EXPECT_TRUE(cm::barco::castsAt(451, false));
  EXPECT_TRUE(cm::barco::castsAt(700, false));
  EXPECT_FALSE(cm::barco::castsAt(450, false));
  EXPECT_FALSE(cm::barco::castsAt(200, false));
  EXPECT_FALSE(cm::barco::castsAt(600, true));
}

// Both ends hold the score in place: a wrong answer at 0 stays at 0 and a right one at 9 stays at
// 9.
TEST(BarcoScore, RightAddsWrongTakesAwayNeverBelowZeroNorPastNine) {
  EXPECT_EQ(cm::barco::scoreAfter(0, false), 0);
  EXPECT_EQ(cm::barco::scoreAfter(3, false), 2);
  EXPECT_EQ(cm::barco::scoreAfter(0, true), 1);
  EXPECT_EQ(cm::barco::scoreAfter(8, true), 9);
  EXPECT_EQ(cm::barco::scoreAfter(9, true), 9);
}

// Two fish on one lane, checked over the span -262..1222 (1280 wide and half a fish).
struct MeetCase {
  const char* what;
  // A swim is written as starting x, signed speed, time left and lane. In the first case the gap
  // of 720 closes at 0.15, so it is down to 220 after about 3333 time units, with the fish near
  // 147 and 367, well inside the span.
  cm::barco::Swim a, b;
  bool meet;
};

TEST(BarcoLanes, TwoSwimsMeetOnlyWhenTheyComeCloseInView) {
  using cm::barco::Swim;
  // Closeness alone is not enough. Two cases start less than 220 apart but beyond 1222 and must
  // not count. In one of them the right-going fish leaves after 1800, when the other has come no
  // nearer than 1300.
  const MeetCase cases[] = {
      {"a faster fish catches up from behind", {-520, 0.2f, 10000, 0}, {200, 0.05f, 40000, 0}, true},
      {"one behind at the same pace never closes", {-520, 0.05f, 40000, 0}, {-200, 0.05f, 30000, 0}, false},
      {"opposite ways cross in view", {-520, 0.1f, 20000, 0}, {1480, -0.1f, 20000, 0}, true},
      {"opposite ways, the first gone before they would meet", {1300, 0.1f, 1800, 0}, {1480, -0.1f, 20000, 0}, false},
      {"close only beyond the right edge", {1300, 0.01f, 5000, 0}, {1350, 0.0f, 5000, 0}, false},
      {"already side by side in view", {300, 0.05f, 10000, 0}, {400, 0.05f, 10000, 0}, true},
  };
  for (const MeetCase& c : cases) {
    EXPECT_EQ(cm::barco::swimsMeet(c.a, c.b, 220, -262, 1222), c.meet) << c.what;
    // The answer must not depend on the order of the arguments, since either fish may be the
    // faster or the one ahead.
    EXPECT_EQ(cm::barco::swimsMeet(c.b, c.a, 220, -262, 1222), c.meet) << c.what << ", the other way round";
  }
}

TEST(BarcoLanes, ANewFishTakesOnlyLanesWhereItMeetsNoOne) {
  using cm::barco::Swim;
  // Lane 0 has a slow fish in the middle of the view, lane 2 one coming the other way.
  const std::vector<Swim> others = {{480, 0.02f, 20000, 0}, {1480, -0.1f, 20000, 2}, {-900, 0.05f, 1000, 1}};
  // This fish's own lane, 0, does not limit the answer, as lane 1 is the one returned. It comes
  // within 220 of the slow fish in lane 0 after 9750, near x 455, and crosses the one in lane 2 in
  // view. The fish in lane 1 is behind it, slower, and gone at -850 before it enters the span.
  const Swim fresh{-520, 0.1f, 20000, 0};
  EXPECT_EQ(cm::barco::freeLanes(others, fresh, 3, 220, -262, 1222), (std::vector<int>{1}));
  // A twin of the new fish swims in each lane, so the gap is 0 throughout and no lane is left. The
  // result is then an empty list, not a fallback lane.
  EXPECT_TRUE(cm::barco::freeLanes({{-520, 0.1f, 20000, 0}, {-520, 0.1f, 20000, 1}, {-520, 0.1f, 20000, 2}}, fresh, 3,
                                   220, -262, 1222)
                  .empty());
}

}  // namespace
