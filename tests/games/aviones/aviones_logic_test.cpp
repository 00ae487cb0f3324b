// The planes game's numbers and geometry: the growing target, the cloud
// values and column, the nose hit, the heights of the planes, the pictures and
// the edges the child's plane keeps inside.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.h"
#include "games/aviones/aviones_logic.h"

using namespace cm::aviones;

TEST(AvionesNumbers, FirstTargetOfARunAtEachLevel) {
  // From 4, a turn adds 2 + random(3 nivel): 7..9 at nivel 1, 7..12 at 2, 7..15 at 3.
  const int hi[] = {0, 9, 12, 15};
  for (int nivel = 1; nivel <= 3; ++nivel) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(grownTarget(4, nivel));
    EXPECT_EQ(*seen.begin(), 7) << "nivel " << nivel;
    EXPECT_EQ(*seen.rbegin(), hi[nivel]) << "nivel " << nivel;
    EXPECT_EQ(static_cast<int>(seen.size()), hi[nivel] - 6) << "every step is reachable";
  }
}

TEST(AvionesNumbers, CloudValuesStayInRangeAndTheTargetComesOften) {
  eng::seedRandom(5);
  const int target = 9, n = 6000;
  int right = 0;
  for (int i = 0; i < n; ++i) {
    const int v = cloudValue(target);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, target + 2);
    right += v == target;
  }
  // One in three forced, plus 1/10 of the rest: about 40 %.
  EXPECT_NEAR(static_cast<double>(right) / n, 1.0 / 3 + 2.0 / 3 / 10, 0.03);
}

TEST(AvionesNumbers, CloudColumnStaysInsideTheVisibleWidth) {
  struct Screen {
    float left, right;
  };
  for (Screen s : {Screen{0, 960}, Screen{-160, 1120}, Screen{-300, 1260}}) {
    float x = 0;
    bool wrapped = false;
    for (int i = 0; i < 500; ++i) {
      const float next = nextColumn(x, s.left, s.right);
      if (next < x) {
        wrapped = true;
        EXPECT_GE(next, s.left + 51);
        EXPECT_LE(next, s.left + 100);
      } else {
        EXPECT_GE(next - x, 201);
        EXPECT_LE(next - x, 250);
      }
      // Never past 100 units before the visible right edge.
      EXPECT_LE(next, s.right - 100) << "left " << s.left;
      x = next;
    }
    EXPECT_TRUE(wrapped);
  }
}

TEST(AvionesGeometry, NoseAndHits) {
  EXPECT_FLOAT_EQ(noseY(620, 1), 520);
  EXPECT_FLOAT_EQ(noseY(620, 1.2f), 500);
  EXPECT_TRUE(touches(100, 100, 100, 100));
  EXPECT_TRUE(touches(129, 140, 100, 100));  // about 49.3 away
  EXPECT_FALSE(touches(130, 140, 100, 100));  // exactly 50 away
  EXPECT_FALSE(touches(150, 100, 100, 100));  // exactly 50: not closer than 50
  EXPECT_TRUE(touches(149.9f, 100, 100, 100));
}

TEST(AvionesGeometry, HeightsForHitsAndStars) {
  EXPECT_FLOAT_EQ(pilotY(720, 0), 870);  // below the bottom edge without hits
  EXPECT_FLOAT_EQ(pilotY(720, 1), 790);
  EXPECT_FLOAT_EQ(pilotY(720, 5), 470);
  EXPECT_FLOAT_EQ(playerY(720, 0), 620);
  EXPECT_FLOAT_EQ(playerY(720, 12), 260);
}

TEST(AvionesGeometry, WrongCloudsNeverTakeTheLastHitOrStar) {
  struct Case {
    int before, plane, score;
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{5, 4, 4}}) {
    EXPECT_EQ(afterWrong(c.before), c.plane) << c.before;
    EXPECT_EQ(scoreAfterWrong(c.before), c.score) << c.before;
  }
}

TEST(AvionesGeometry, PictureByWhereThePlaneGoes) {
  EXPECT_EQ(headingFor(51), Heading::Right);
  EXPECT_EQ(headingFor(50), Heading::Straight);
  EXPECT_EQ(headingFor(-50), Heading::Straight);
  EXPECT_EQ(headingFor(-51), Heading::Left);
}

TEST(AvionesGeometry, TheChildsPlaneStaysOnScreen) {
  EXPECT_FLOAT_EQ(keepOnScreen(-5000, -160, 1120, 60), -100);
  EXPECT_FLOAT_EQ(keepOnScreen(5000, -160, 1120, 60), 1060);
  EXPECT_FLOAT_EQ(keepOnScreen(480, 0, 960, 60), 480);
}

TEST(AvionesNumbers, LargestNumberOfACalculation) {
  EXPECT_EQ(largestOf({3, '+', 4}), 7);
  EXPECT_EQ(largestOf({12, '-', 5}), 12);
  EXPECT_EQ(largestOf({2, 'x', 4}), 8);
  EXPECT_EQ(largestOf({1, 'x', 9}), 9);
}
