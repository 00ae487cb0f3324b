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
  EXPECT_NEAR(contrast(white, {0, 0, 0, 1}), 21.0, 1e-9);
}

TEST(BubblesSizes, BaseSizeGrowsOnWideScreensAndBubblesWithTheirNumber) {
  EXPECT_FLOAT_EQ(baseSize(0), 76);
  EXPECT_FLOAT_EQ(baseSize(-160), 84);
  EXPECT_FLOAT_EQ(bubbleScale(84, 4), 0.52f);
  EXPECT_FLOAT_EQ(restRadius(88, 5), 50);
  EXPECT_FLOAT_EQ(appearRadius(80), 64);
}

TEST(BubblesCombining, AllowedOnlyWhileEveryResultCanStillBeReached) {
  struct Case {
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

TEST(BubblesMatching, EachAddendTakesTheFirstFreeResultInOrder) {
  EXPECT_EQ(matchInOrder({6, 2, 6}, {6, 6}), (std::vector<Match>{{0, 0}, {2, 1}}));
  EXPECT_EQ(matchInOrder({6, 6, 6}, {6, 6}), (std::vector<Match>{{0, 0}, {1, 1}})) << "one for one";
  EXPECT_EQ(matchInOrder({3, 5}, {5, 4, 3}), (std::vector<Match>{{0, 2}, {1, 0}}));
  EXPECT_TRUE(matchInOrder({1, 2}, {3}).empty());
  EXPECT_TRUE(matchInOrder({-1000}, {-1000}).size() == 1) << "the caller keeps aside bubbles out";
}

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

// The three screens' rows: the visible width of the tray and the room the
// buttons leave in it (home 96 wide at left + 150, refresh at the top of its
// pulse about 97 wide at right - 62), at the base size of that screen.
struct TrayScreen {
  const char* name;
  float left, right;
};

TEST(BubblesTray, ResultsStayClearOfTheButtonsAndOfEachOtherAtEveryCount) {
  const TrayScreen screens[] = {{"1280x720", -160, 1120}, {"960x720", 0, 960}, {"2340x1080", -300, 1260}};
  const float gap = 12;
  for (const TrayScreen& s : screens) {
    const float base = baseSize(s.left);
    const float keepLeft = s.left + 150 + 48, keepRight = s.right - 62 - 48.3f;
    for (int k = 1; k <= 10; ++k) {
      // Rows of the largest numbers a run can deal at that count, and of small ones.
      for (int n : {6 * k + 4, 3 + k}) {
        const std::vector<float> widths(static_cast<size_t>(k), 216 * bubbleScale(base, n));
        const TrayRow row = resultRow(widths, s.left, s.right, keepLeft, keepRight, gap);
        const std::string what = std::string(s.name) + ", " + std::to_string(k) + " of " + std::to_string(n);
        ASSERT_EQ(row.x.size(), widths.size()) << what;
        EXPECT_GT(row.scale, 0) << what;
        EXPECT_LE(row.scale, 1) << what;
        const float half = widths[0] * row.scale / 2;
        EXPECT_GE(row.x.front() - half, keepLeft + gap - 0.01f) << what << ": under home";
        EXPECT_LE(row.x.back() + half, keepRight - gap + 0.01f) << what << ": under refresh";
        for (size_t i = 1; i < row.x.size(); ++i)
          EXPECT_GE(row.x[i] - row.x[i - 1], 2 * half + gap - 0.01f) << what << ": results " << i << " and " << i + 1;
        // They shrink only when side by side they cannot fit between the buttons.
        if (k * widths[0] + (k + 1) * gap <= keepRight - keepLeft) {
          EXPECT_FLOAT_EQ(row.scale, 1) << what;
        }
      }
    }
  }
}

TEST(BubblesTray, AClearRowKeepsItsEvenSpreadOverTheVisibleWidth) {
  // One result sits in the middle of the screen, whatever the buttons.
  TrayRow row = resultRow({120}, -160, 1120, 38, 1010, 12);
  ASSERT_EQ(row.x.size(), 1u);
  EXPECT_FLOAT_EQ(row.x[0], 480);
  EXPECT_FLOAT_EQ(row.scale, 1);
  // Three at 1280 wide: at a quarter, half and three quarters.
  row = resultRow({120, 130, 140}, -160, 1120, 38, 1010, 12);
  EXPECT_EQ(row.x, (std::vector<float>{160, 480, 800}));
  // Four large ones at 960 wide: the first would lie under home; they spread
  // with equal gaps between the buttons instead.
  row = resultRow({140, 140, 140, 140}, 0, 960, 198, 850, 12);
  EXPECT_FLOAT_EQ(row.scale, 1);
  const float g = (850 - 198 - 560) / 5.f;
  ASSERT_EQ(row.x.size(), 4u);
  EXPECT_FLOAT_EQ(row.x[0], 198 + g + 70);
  EXPECT_FLOAT_EQ(row.x[1] - row.x[0], 140 + g);
  EXPECT_FLOAT_EQ(row.x[3], 850 - g - 70);
}

TEST(BubblesColours, NumbersElevenApartTakeClearlyDifferentColours) {
  // 2 and 13, 4 and 15 once took nearly the same colour: told apart by the digits alone.
  for (int n = 1; n <= 11; ++n) {
    const Rgb a = colourOfRow(n), b = colourOfRow(n + 11);
    const double d = std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
    EXPECT_GT(d, 60) << n << " and " << n + 11;
  }
}
