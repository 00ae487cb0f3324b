#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "games/bubbles/bubbles_logic.h"

using namespace cm::bubbles;

TEST(BubblesColours, TheTableCoversOneToTwentyTwoAndTheSineRuleTheRest) {
  EXPECT_EQ(colourRow(1), 1);
  EXPECT_EQ(colourRow(22), 22);
  EXPECT_EQ(colourRow(0), 1);
  for (int n = 23; n < 400; ++n) {
    const int row = colourRow(n);
    // The sine takes n in radians. For 25 it is about -0.132, so 1 + 21 * 0.132 = 3.78 is cut to
    // 3; for 47 it is 0.124, giving 3.6 and again 3.
    EXPECT_EQ(row, static_cast<int>(std::floor(1 + 21 * std::fabs(std::sin(n))))) << n;
    EXPECT_GE(row, 1);
    EXPECT_LE(row, 22);
  }
  // Two different large numbers may share a colour: 25 and 47 both take row 3.
  EXPECT_EQ(colourRow(25), 3);
  EXPECT_EQ(colourRow(47), 3);
  const Rgb c = colourOfRow(11);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 245);
  EXPECT_EQ(c.b, 155);
}

TEST(BubblesColours, WhiteDigitsReadOnTheirOutlineOnEveryColour) {
  const eng::Color white{1, 1, 1, 1};
  for (int n = 1; n <= 22; ++n) EXPECT_GE(contrast(white, outlineOf(n)), 4.5) << "number " << n;
  // Pins the scale of the ratio: white on black is (1 + 0.05) / (0 + 0.05) = 21, the highest there
  // is.
  EXPECT_NEAR(contrast(white, {0, 0, 0, 1}), 21.0, 1e-9);
}

// The base size takes the visible left edge: 0 on a screen without side margins, negative on a
// wider one. A margin of 160 adds 8 to the 76.
TEST(BubblesSizes, BaseSizeGrowsOnWideScreensAndBubblesWithTheirNumber) {
  EXPECT_FLOAT_EQ(baseSize(0), 76);
  EXPECT_FLOAT_EQ(baseSize(-160), 84);
  EXPECT_FLOAT_EQ(bubbleScale(84, 4), 0.52f);
  EXPECT_FLOAT_EQ(restRadius(88, 5), 50);
  EXPECT_FLOAT_EQ(appearRadius(80), 64);
}

TEST(BubblesCombining, AllowedOnlyWhileEveryResultCanStillBeReached) {
  struct Case {
    // The others are the bubbles that remain besides the two being joined, and the sum is the
    // bubble that would replace those two. With results 3 and 9, making 4 beside 4 and 5 leaves
    // nothing small enough for the 3.
    std::vector<int> results, others;
    int sum;
    bool allowed;
  };
  const Case cases[] = {
      {{7}, {}, 7, true},            // the pair of the only result
      {{7}, {3}, 4, true},           // a step towards it
      {{7}, {}, 8, false},           // above every result
      {{3, 9}, {4, 5}, 4, false},    // no addend left at or below 3
      {{3, 9}, {1, 2}, 9, true},     // 1 and 2 still make 3
      {{5, -1000}, {2}, 3, false},   // a drag that touched a result
      {{}, {1}, 2, false},           // nothing left to make
      {{6, 6}, {6}, 6, true},        // equal results
  };
  for (const Case& c : cases) EXPECT_EQ(combinationAllowed(c.results, c.others, c.sum), c.allowed) << c.sum;
}

// Each pair holds the addend's index and then the result's, listed in the order of the addends. A
// result is used up once taken: of three sixes against two, the third stays unpaired.
TEST(BubblesMatching, EachAddendTakesTheFirstFreeResultInOrder) {
  EXPECT_EQ(matchInOrder({6, 2, 6}, {6, 6}), (std::vector<Match>{{0, 0}, {2, 1}}));
  EXPECT_EQ(matchInOrder({6, 6, 6}, {6, 6}), (std::vector<Match>{{0, 0}, {1, 1}})) << "one for one";
  EXPECT_EQ(matchInOrder({3, 5}, {5, 4, 3}), (std::vector<Match>{{0, 2}, {1, 0}}));
  EXPECT_TRUE(matchInOrder({1, 2}, {3}).empty());
  EXPECT_TRUE(matchInOrder({-1000}, {-1000}).size() == 1) << "the caller keeps aside bubbles out";
}

// The edges are pulled in by half the base size, 42: -160 + 42 = -118 on the left and 504 - 42 =
// 462 above the tray. A bubble dragged beyond an edge is set one unit inside it, at -117 or 461,
// and a point already inside is left as it is.
TEST(BubblesPlayArea, ADraggedBubbleStaysAboveTheTray) {
  const PlayArea a = playArea(-160, 960, 84, 504);
  EXPECT_FLOAT_EQ(a.xMin, -118);
  EXPECT_FLOAT_EQ(a.xMax, 1078);
  EXPECT_FLOAT_EQ(a.yMin, 42);
  EXPECT_FLOAT_EQ(a.yMax, 462);
  eng::Vec2 p = holdInside({-500, 700}, a);
  EXPECT_FLOAT_EQ(p.x, -117);
  EXPECT_FLOAT_EQ(p.y, 461);
  p = holdInside({2000, -20}, a);
  EXPECT_FLOAT_EQ(p.x, 1077);
  EXPECT_FLOAT_EQ(p.y, 43);
  p = holdInside({300, 200}, a);
  EXPECT_FLOAT_EQ(p.x, 300);
  EXPECT_FLOAT_EQ(p.y, 200);
}

TEST(BubblesCombining, ABoardWhereEveryPairIsRefusedHasNoMove) {
  struct Case {
    std::vector<int> results, addends;
    bool move;
  };
  const Case cases[] = {
      {{5, 11}, {1, 4, 1, 10}, true},      // as dealt: 1 + 4 makes 5
      {{5, 11}, {2, 4, 10}, false},        // after 1 + 1: 6, 12 and 14 are all refused
      {{5, 11}, {3, 3, 10}, false},        // 6 leaves nothing at or below 5, 13 is above 11
      {{3, 8}, {2, 2, 7}, false},          // after 1 + 1 of 3 = 1 + 2 and 8 = 1 + 7
      {{7}, {3, 4}, true},                 // the one pair of a single result
      {{6, 6}, {3, 3, 3, 3}, true},        // equal results
      {{3, 5, 8}, {1, 2, 2, 3, 4, 4}, true},
      {{4, 12}, {2, 2, 6, 6}, true},       // 2 + 2 makes 4, though 6 + 6 is what 12 wants
      {{9}, {}, false},                    // nothing left to combine
  };
  for (const Case& c : cases) {
    std::string board;
    for (int a : c.addends) board += std::to_string(a) + " ";
    EXPECT_EQ(hasAllowedMove(c.results, c.addends), c.move) << board;
  }
}
