// The whack game's number rules: the growing target, the values and texts of
// the signs, the free hole, the score and the rabbits' frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/core/random.h"
#include "games/whack/whack_rules.h"
#include "kit/calc_text.h"

namespace {

using namespace cm::whack;

// A step is nivel plus a draw from 1 to 5 * nivel, so its bounds are nivel + 1 and 6 * nivel: 2 to
// 6, 3 to 12 and 4 to 18.
TEST(WhackRules, TheTargetGrowsByNivelPlusRandomFiveNivel) {
  eng::seedRandom(11);
  struct Case {
    int nivel, lo, hi;
  };
  for (Case c : {Case{1, 2, 6}, Case{2, 3, 12}, Case{3, 4, 18}}) {
    std::set<int> seen;
    for (int k = 0; k < 3000; ++k) {
      const int step = nextTarget(100, c.nivel) - 100;
      ASSERT_GE(step, c.lo) << "nivel " << c.nivel;
      ASSERT_LE(step, c.hi) << "nivel " << c.nivel;
      seen.insert(step);
    }
    // With both bounds asserted above, a count of hi - lo + 1 leaves no gap in the range. Hard has
    // the most values, 15, so 3000 draws are ample.
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1) << "every step turns up, nivel " << c.nivel;
  }
  // The first level of a run at easy: 6 to 10.
  std::set<int> first;
  for (int k = 0; k < 2000; ++k) first.insert(nextTarget(kFirstTarget, 1));
  // Steps of 2 to 6 give this set only when kFirstTarget is 4.
  EXPECT_EQ(first, (std::set<int>{6, 7, 8, 9, 10}));
}

TEST(WhackRules, HalfTheSignsShowTheTargetAndTheOthersTwoToTargetPlusTwo) {
  eng::seedRandom(12);
  const int T = 9, n = 20000;
  int hits = 0;
  std::set<int> seen;
  for (int k = 0; k < n; ++k) {
    const int v = signValue(T);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, T + 2);
    hits += v == T;
    seen.insert(v);
  }
  // The values 2 to T + 2 are T + 1 numbers, here 2 to 11, so ten of them.
  EXPECT_EQ(static_cast<int>(seen.size()), T + 1);
  // 1/2 + 1/2 * 1/(T + 1) of them are the target.
  EXPECT_NEAR(hits / double(n), 0.5 + 0.5 / (T + 1), 0.015);
}

// Every text of every value evaluates to it, with the three forms and nothing else.
TEST(WhackRules, EveryCalculationTextEvaluatesToItsValue) {
  eng::seedRandom(13);
  for (int v = 2; v <= 120; ++v) {
    std::map<char, int> forms;
    for (int k = 0; k < 300; ++k) {
      const std::string t = cm::operacionAlAzar(v, 2);
      ASSERT_EQ(evaluate(t), v) << t;
      // The search starts at index 1 because a calculation opens with a number, never with its
      // operator.
      const char op = t[t.find_first_of("+-x", 1)];
      ++forms[op];
      const int a = std::stoi(t), b = std::stoi(t.substr(t.find(op) + 1));
      if (op == '+') {
        EXPECT_GE(a, 1) << t;
        EXPECT_GE(b, 1) << t;
      } else if (op == '-') {
        EXPECT_GE(a, v) << t;
        EXPECT_LE(a, 2 * v) << t;
      } else {
        EXPECT_GE(a, 1) << t;
        // The left factor stops at v / 2, so the right one is at least 2: 12 may be 6x2 but not
        // 12x1.
        EXPECT_LE(a, v / 2) << t;
      }
    }
    EXPECT_GT(forms['+'], 0) << v;
    EXPECT_GT(forms['-'], 0) << v;
    if (v <= 30) {
      EXPECT_GT(forms['x'], 0) << v << ": 1xv is always a product";
    }
    for (int k = 0; k < 100; ++k) ASSERT_EQ(evaluate(cm::sumaOResta(v, 2)), v);
  }
}

TEST(WhackRules, TheSignsForTwo) {
  eng::seedRandom(14);
  std::set<std::string> seen;
  for (int k = 0; k < 3000; ++k) seen.insert(cm::operacionAlAzar(2, 2));
  // The bounds checked above leave just these for 2: one sum, a left side of 2 to 4 for the
  // differences, and 1x2 but not 2x1.
  EXPECT_EQ(seen, (std::set<std::string>{"1+1", "1x2", "2-0", "3-1", "4-2"}));
}

TEST(WhackRules, EvaluateReadsOnlyCalculations) {
  struct Case {
    const char* text;
    int value;
  };
  // Text that is not a whole calculation gives 0, a bare number included. No sign can be mistaken
  // for it, as sign values start at 2.
  for (Case c : {Case{"3+4", 7}, Case{"9-2", 7}, Case{"2x3", 6}, Case{"10-0", 10}, Case{"1x12", 12}, Case{"12", 0},
                 Case{"", 0}, Case{"3+", 0}, Case{"+3", 0}, Case{"a+b", 0}})
    EXPECT_EQ(evaluate(c.text), c.value) << c.text;
}

TEST(WhackRules, AFreeHoleIsNeverOneWhoseSignIsUp) {
  eng::seedRandom(15);
  std::array<bool, kHoles> up{};
  up = {true, false, true, true, false, true, true, true};
  std::set<int> seen;
  for (int k = 0; k < 500; ++k) seen.insert(freeHole(up));
  // Holes are numbered from 1, so the free indices 1 and 4 come back as holes 2 and 5.
  EXPECT_EQ(seen, (std::set<int>{2, 5}));
  up.fill(false);
  seen.clear();
  for (int k = 0; k < 500; ++k) seen.insert(freeHole(up));
  EXPECT_EQ(seen.size(), 8u);
  up.fill(true);
  EXPECT_EQ(freeHole(up), 0) << "no draw for ever when every sign is up";
}

TEST(WhackRules, TheScoreStaysWithinNoStarsAndNine) {
  // A right answer adds a star and a wrong one takes a star away, held at 0 and 9.
  EXPECT_EQ(scoreAfter(0, false), 0);
  EXPECT_EQ(scoreAfter(0, true), 1);
  EXPECT_EQ(scoreAfter(5, false), 4);
  EXPECT_EQ(scoreAfter(8, true), 9);
  EXPECT_EQ(scoreAfter(9, true), 9);
}

TEST(WhackRules, TheRabbitRisesHoldsAndDucks) {
  const std::vector<int> shortHold = popFrames(false), longHold = popFrames(true);
  EXPECT_EQ(shortHold, (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 7, 8, 9, 10, 1}));
  EXPECT_EQ(longHold.size(), 18u);
  // The longer hold adds two frames of 5, eight instead of six, which accounts for 18 frames
  // against 16.
  EXPECT_EQ(std::count(longHold.begin(), longHold.end(), 5), 8);
  EXPECT_EQ(longHold.back(), 1) << "ends in the empty hole";
}

}  // namespace
