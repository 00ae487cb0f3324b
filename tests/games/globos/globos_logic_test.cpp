// The number work of the balloons game: the growing range, the turn's numbers,
// the riders, the rest positions and the drop rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "games/globos/globos_logic.h"
#include "kit/calc_text.h"

namespace {

using namespace cm::globos;

TEST(GlobosRange, FirstTurnsOfARunAtEachDifficulty) {
  struct Case {
    int nivel, firstTurnRange, largest;
  };
  // The first turn adds 10 * nivel before drawing; numbers run 2 .. R + 5.
  for (const Case& c : {Case{1, 11, 16}, Case{2, 26, 31}, Case{3, 41, 46}}) {
    // The range before the first turn is 1, 6 or 11, and the turn adds 10, 20 or 30 to it. Range
    // 11 then gives the numbers 2 to 16, which are 15, or largest - 1.
    const int r = nextRange(firstRange(c.nivel), c.nivel);
    EXPECT_EQ(r, c.firstTurnRange) << "nivel " << c.nivel;
    std::vector<int> pool = numberPool(r);
    std::sort(pool.begin(), pool.end());
    ASSERT_EQ(pool.size(), static_cast<size_t>(c.largest - 1)) << "nivel " << c.nivel;
    EXPECT_EQ(pool.front(), 2);
    EXPECT_EQ(pool.back(), c.largest);
    // adjacent_find sees duplicates only when equal values are neighbours, hence the sort above.
    // No duplicates, together with the right size and ends, means that no number is missing
    // either.
    EXPECT_EQ(std::adjacent_find(pool.begin(), pool.end()), pool.end()) << "every number once";
  }
  // Each further turn at nivel 1 widens by 10; a raised nivel widens by more from then on.
  EXPECT_EQ(nextRange(11, 1), 21);
  // The step depends on the nivel passed now, not on the one the run began with: 21 + 20 = 41.
  EXPECT_EQ(nextRange(21, 2), 41);
}

TEST(GlobosRange, ThePoolIsShuffledSoEveryNumberCanComeFirst) {
  eng::seedRandom(7);
  std::set<int> firsts;
  // Each pass builds a new pool and keeps its first number. With 15 candidates, 600 passes make it
  // practically impossible for an even shuffle to miss one.
  for (int i = 0; i < 600; ++i) firsts.insert(numberPool(11).front());
  EXPECT_EQ(firsts.size(), 15u) << "2 .. 16 all appear on the first balloon";
}

TEST(GlobosSums, EverySumMakesItsNumberAndTwoIsOnePlusOne) {
  eng::seedRandom(3);
  for (int n = 2; n <= 60; ++n)
    for (int k = 0; k < 20; ++k) {
      const std::string s = cm::textoSuma(n);
      const size_t plus = s.find('+');
      // This has to stop the test: without a plus sign the positions used below would be
      // meaningless, and std::stoi throws on text it cannot read.
      ASSERT_NE(plus, std::string::npos) << s;
      const int a = std::stoi(s.substr(0, plus)), b = std::stoi(s.substr(plus + 1));
      EXPECT_GE(a, 1) << s;
      EXPECT_GE(b, 1) << s;
      EXPECT_EQ(a + b, n) << s;
    }
  // Both parts must be at least 1, so 2 has a single possible text and no seed matters here.
  EXPECT_EQ(cm::textoSuma(2), "1+1");
}

TEST(GlobosRiders, ThreeNeighboursOfTheListStartingAtOneOfTheFirstFour) {
  const std::vector<std::vector<std::string>> expected = {
      {"ardilla", "koala", "conejo"},
      {"koala", "conejo", "mapache"},
      {"conejo", "mapache", "mofeta"},
      {"mapache", "mofeta", "zorro"},
  };
  for (int o = 0; o < 4; ++o)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(riderOf(i, o), expected[o][i - 1]) << "offset " << o << " balloon " << i;
  eng::seedRandom(11);
  std::set<int> offsets;
  for (int k = 0; k < 400; ++k) offsets.insert(drawRiderOffset());
  EXPECT_EQ(offsets, (std::set<int>{0, 1, 2, 3}));
}

TEST(GlobosPictures, BalloonIWearsPictureIOrTheNextOne) {
  eng::seedRandom(5);
  for (int i = 1; i <= 3; ++i) {
    std::set<std::string> seen;
    for (int k = 0; k < 200; ++k) seen.insert(drawBalloonPicture(i));
    // Comparing whole sets checks both that each of the two pictures turns up and that no other
    // does. Neighbouring balloons overlap: 1 and 2 can both draw picture 2. Balloon 3 reaches up
    // to picture 4.
    EXPECT_EQ(seen, (std::set<std::string>{"barcas/globo" + std::to_string(i) + ".png",
                                           "barcas/globo" + std::to_string(i + 1) + ".png"}));
  }
}

TEST(GlobosLayout, OuterBalloonsMoveOutwardsOnWiderScreens) {
  struct Case {
    double left;
    float x1, x3;
  };
  // 4:3 (LEFT 0), 16:9 (LEFT -160), 19.5:9 (LEFT -300).
  for (const Case& c : {Case{0, 180, 780}, Case{-160, 100, 860}, Case{-300, 30, 930}}) {
    // The left balloon rests at 180 + left / 2, so -300 gives 30, and the right one mirrors it at
    // 960 - x1. The middle one keeps to half the width.
    EXPECT_FLOAT_EQ(restOf(1, 960, c.left).x, c.x1);
    EXPECT_FLOAT_EQ(restOf(2, 960, c.left).x, 480);
    EXPECT_FLOAT_EQ(restOf(3, 960, c.left).x, c.x3);
  }
  EXPECT_FLOAT_EQ(restOf(1, 960, 0).y, 250);
  EXPECT_FLOAT_EQ(restOf(2, 960, 0).y, 280);
  EXPECT_FLOAT_EQ(restOf(3, 960, 0).y, 210);
}

TEST(GlobosDrop, CountsWithin130OfThePoint40AboveTheBalloonsCentre) {
  // Distance is taken from (300, 220), 40 above the centre used here. An offset of 91 both ways is
  // about 128.7 away and counts; 92 both ways is about 130.1 and does not. The last case lies 95
  // below the centre, near the balloon itself, yet 135 from the point, so it misses.
  struct Case {
    float dx, dy;  // from the balloon's centre
    bool hits;
  };
  const float bx = 300, by = 260;
  for (const Case& c : {Case{0, -40, true}, Case{0, -40 + 129.5f, true}, Case{0, -40 + 130.5f, false},
                        Case{0, -40 - 129.5f, true}, Case{0, -40 - 130.5f, false}, Case{91, -40 + 91, true},
                        Case{92, -40 + 92, false}, Case{0, 95, false}})
    EXPECT_EQ(dropHits(bx + c.dx, by + c.dy, bx, by), c.hits) << "at (" << c.dx << ", " << c.dy << ") from the centre";
}

}  // namespace
