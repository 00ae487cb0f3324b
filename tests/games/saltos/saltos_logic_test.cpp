// The hurdle race's number rules (numbers, lanes, calculations, turns) and its
// per-frame rules for the fox at a hurdle (braking, jumping, speed steps).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "engine/core/random.h"
#include "games/saltos/saltos_logic.h"

namespace {

namespace s = cm::saltos;

// Reads "a+b" or "c-d" back into its value.
int evaluate(const std::string& t) {
  // The pattern is static because building a regex is costly and this function runs thousands of
  // times.
  static const std::regex form(R"((\d+)([+-])(\d+))");
  std::smatch m;
  // regex_match needs the whole text to fit, so spaces or a leading sign fail. -1000 lies far
  // outside the values the tests expect, so an unreadable text shows up as a wrong value.
  if (!std::regex_match(t, m, form)) return -1000;
  const int a = std::stoi(m[1]), b = std::stoi(m[3]);
  return m[2] == "+" ? a + b : a - b;
}

struct ListCase {
  int nivel;
  size_t count;
  int last;
};

class SaltosNumbers : public ::testing::TestWithParam<ListCase> {};

// A level has 10 * nivel numbers. Starting from 3, that puts the last at 10 * nivel + 2, so level
// 2 ends at 22.
TEST_P(SaltosNumbers, RunFromThreeToTwoPastTenTimesNivel) {
  const auto c = GetParam();
  const auto list = s::numberList(c.nivel);
  ASSERT_EQ(list.size(), c.count);
  EXPECT_EQ(list.front(), 3);
  EXPECT_EQ(list.back(), c.last);
}

INSTANTIATE_TEST_SUITE_P(Levels, SaltosNumbers,
                         ::testing::Values(ListCase{1, 10, 12}, ListCase{2, 20, 22}, ListCase{3, 30, 32}));

TEST(SaltosExpression, EveryTextMakesItsValueInBothFormsWithinTheirRanges) {
  eng::seedRandom(17);
  for (int n = 3; n <= 32; ++n) {
    std::set<char> forms;
    for (int k = 0; k < 200; ++k) {
      // The structure and its text are checked side by side: the text is evaluated on its own,
      // while the bounds are read from the fields.
      const s::Calc c = s::expression(n);
      const std::string t = c.text();
      EXPECT_EQ(evaluate(t), n) << t;
      EXPECT_EQ(t.find(' '), std::string::npos) << t;
      if (c.sum) {
        EXPECT_GE(c.a, 1) << t;
        EXPECT_LE(c.a, n - 1) << t;
      } else {
        EXPECT_GE(c.a, n) << t;
        // Integer division rounds down, so for 3 a difference starts at 3 or 4 and for 7 at 7 to
        // 10.
        EXPECT_LE(c.a, n * 3 / 2) << t;
        EXPECT_GE(c.b, 0) << t;
      }
      forms.insert(c.sum ? '+' : '-');
    }
    EXPECT_EQ(forms.size(), 2u) << "both sums and differences for " << n;
  }
}

// These cases show that the edges of the ranges are really reached, which bounds checks alone
// would not show.
struct TextCase {
  int n;
  const char* text;  // a text the rule can make
};

class SaltosTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SaltosTexts, AppearAmongTheDraws) {
  const auto c = GetParam();
  eng::seedRandom(2);
  std::set<std::string> seen;
  for (int k = 0; k < 2000; ++k) seen.insert(s::expression(c.n).text());
  EXPECT_TRUE(seen.count(c.text)) << c.text;
}

// A difference may subtract 0; the largest difference starts at 1.5 n rounded down.
INSTANTIATE_TEST_SUITE_P(Edges, SaltosTexts,
                         ::testing::Values(TextCase{7, "7-0"}, TextCase{7, "10-3"}, TextCase{7, "1+6"},
                                           TextCase{7, "6+1"}, TextCase{3, "4-1"}, TextCase{3, "3-0"},
                                           TextCase{12, "18-6"}));

TEST(SaltosExpression, NeverGoesBeyondItsBounds) {
  eng::seedRandom(4);
  // Absence can only be sampled, so many draws are made. 1.5 x 7 is 10.5, hence 10 is the largest
  // start and 11-4 must not appear; the other two texts would need a part of 0 in a sum.
  for (int k = 0; k < 2000; ++k) {
    const std::string t = s::expression(7).text();
    EXPECT_NE(t, "11-4") << "11 is above 1.5 x 7 rounded down";
    EXPECT_NE(t, "0+7");
    EXPECT_NE(t, "7+0");
  }
}

TEST(SaltosLanes, TheRightLaneRepeatsAboutOnceInNineAndEachLaneIsEquallyLikely) {
  eng::seedRandom(9);
  const int n = 18000;
  // The chain needs a previous lane to start from; over 18000 draws the choice of 1 has no
  // noticeable effect.
  int repeats = 0, prev = 1;
  std::map<int, int> lanes;
  for (int k = 0; k < n; ++k) {
    const int r = s::drawRightLane(prev);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 3);
    repeats += r == prev;
    ++lanes[r];
    prev = r;
  }
  // A plain draw would repeat once in three; the expected rate is 1/3 x 1/3. The standard
  // deviation here is about 0.0023, so the tolerance is around five of them.
  EXPECT_NEAR(static_cast<double>(repeats) / n, 1.0 / 9, 0.012);
  for (int l = 1; l <= 3; ++l) EXPECT_NEAR(static_cast<double>(lanes[l]) / n, 1.0 / 3, 0.015);
}

TEST(SaltosTurn, OnlyTheRightLaneMakesTheTargetAndEverythingLiesInTheLevelsRange) {
  for (int nivel = 1; nivel <= 3; ++nivel) {
    eng::seedRandom(30 + static_cast<unsigned>(nivel));
    // One list serves all 300 turns, so drawTurn must leave its length as it was; the size is
    // checked again after each turn.
    auto list = s::numberList(nivel);
    int prev = 1;
    for (int k = 0; k < 300; ++k) {
      const s::Turn t = s::drawTurn(list, prev);
      prev = t.rightLane;
      ASSERT_EQ(list.size(), static_cast<size_t>(10 * nivel));
      // The target is looked up in the list as it stands after the call, with lanes counted from
      // 1: right lane 2 means list[1].
      EXPECT_EQ(t.target, list[static_cast<size_t>(t.rightLane - 1)]);
      std::set<int> values;
      for (int l = 1; l <= 3; ++l) {
        const int v = evaluate(t.lanes[static_cast<size_t>(l - 1)].text());
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 2 + 10 * nivel);
        // This holds in both directions: the right lane must make the target, and a wrong lane
        // must not make it by chance.
        EXPECT_EQ(v == t.target, l == t.rightLane) << "lane " << l;
        values.insert(v);
      }
      EXPECT_EQ(values.size(), 3u) << "three different values";
    }
  }
}

TEST(SaltosSpeed, JumpsStepByHalfUpToSevenAndAHalfAndRestartAtFiveAfterAStop) {
  struct C {
    float before, after;
  };
  // The results follow v + 0.5 held between 5 and 7.5. So 4.6 gives 5.1, while 2 would give 2.5
  // and is lifted to 5.
  for (C c : {C{5, 5.5f}, C{5.5f, 6}, C{7, 7.5f}, C{7.5f, 7.5f}, C{0, 5}, C{2, 5}, C{4.6f, 5.1f}}) {
    EXPECT_FLOAT_EQ(s::speedAfterJump(c.before), c.after) << c.before;
  }
  float v = s::kBaseSpeed;
  std::vector<float> seen;
  for (int k = 0; k < 7; ++k) seen.push_back(v = s::speedAfterJump(v));
  // Exact comparison of floats works here because multiples of one half are represented without
  // rounding.
  EXPECT_EQ(seen, (std::vector<float>{5.5f, 6, 6.5f, 7, 7.5f, 7.5f, 7.5f}));
}

// The fox, run frame by frame towards its lane's jump from far away.
struct Approach {
  float d;        // where it ended
  float v;        // its speed there
  int frames;     // frames run
  bool jumped;
  // Stays 0 unless jumped is true, so check that first.
  float jumpedAt;
};

// The frame limit ends the run for a fox that halts and never jumps; the default is ample for the
// 600 units to the jump.
Approach approach(bool rightLane, float v, float d = 600, int frames = 2000) {
  Approach a{d, v, 0, false, 0};
  for (; a.frames < frames; ++a.frames) {
    // The fox moves at the speed left by the previous frame, and the rule then sees the new
    // distance and sets the speed for the next. Swapping the two steps would shift the halting and
    // jumping distances by up to one frame's travel.
    a.d -= a.v;
    const auto r = s::foxAtHurdle(a.v, a.d, rightLane);
    a.v = r.v;
    if (r.jump) {
      a.jumped = true;
      a.jumpedAt = a.d;
      break;
    }
  }
  return a;
}

TEST(SaltosFox, OnAWrongLaneItHaltsALittleLessThanAHundredBeforeTheJumpAndStays) {
  for (float v : {5.f, 5.5f, 6.5f, 7.5f}) {
    const Approach a = approach(false, v);
    EXPECT_FALSE(a.jumped);
    EXPECT_GT(a.d, 95) << "from speed " << v;
    EXPECT_LT(a.d, 100) << "from speed " << v;
    // The speed is compared with a small bound, not with 0, so a fox that slows down gradually
    // also passes.
    EXPECT_LT(a.v, 0.01f) << "at a standstill";
  }
  // Braking queues the idle loop; far away nothing changes.
  EXPECT_TRUE(s::foxAtHurdle(3, 105, false).standby);
  EXPECT_FALSE(s::foxAtHurdle(5, 300, false).standby);
  EXPECT_FLOAT_EQ(s::foxAtHurdle(5, 300, false).v, 5);
  // Between 100 and 110 a slow fox still crawls on at 2.
  EXPECT_FLOAT_EQ(s::foxAtHurdle(1, 105, false).v, 2);
}

TEST(SaltosFox, OnTheRightLaneItJumpsOnceTheJumpIsWithinReach) {
  for (float v : {5.f, 7.5f}) {
    const Approach a = approach(true, v);
    ASSERT_TRUE(a.jumped);
    EXPECT_LE(a.jumpedAt, 110);
    // The frame before was still beyond 110, so the fox overshoots by less than one step. At a
    // steady 5, 98 frames bring 600 to exactly 110; at 7.5, 65 frames leave 112.5 and the next
    // gives 105.
    EXPECT_GT(a.jumpedAt, 110 - v);
  }
  // A fox halted before a wrong lane's jump, moved to the right lane, jumps at once.
  EXPECT_TRUE(s::foxAtHurdle(0, 97, true).jump);
  // The jump is behind it: nothing happens.
  EXPECT_FALSE(s::foxAtHurdle(5, -3, true).jump);
}

}  // namespace
