// The equations game's numbers: the result count and list, the turn index, the
// hidden cell's round, the equations made for a result and the disc values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/random.h"
#include "games/ecuaciones/ecuaciones_logic.h"

using namespace cm::ecuaciones;

namespace {

TEST(EcuacionesNumbers, ResultCountAndListFollowTheLevelOfTheFirstEntry) {
  struct Case {
    int nivel, shownCount, last;
  };
  // The first entry grows the first count by 3 x nivel before the first turn.
  for (const Case c : {Case{1, 4, 11}, Case{2, 12, 19}, Case{3, 20, 27}}) {
    const int count = grownCount(firstCount(c.nivel), c.nivel);
    EXPECT_EQ(count, c.shownCount) << "nivel " << c.nivel;
    const auto list = resultList(count);
    ASSERT_EQ(static_cast<int>(list.size()), count + 4);
    EXPECT_EQ(list.front(), 4);
    EXPECT_EQ(list.back(), c.last);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  }
}

TEST(EcuacionesNumbers, TheIndexRunsOverTheCountAndTheHiddenCellRunsResultFirstSecond) {
  int index = 0;
  std::vector<int> seen;
  for (int k = 0; k < 9; ++k) seen.push_back(index = nextIndex(index, 4));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  // A count that grows mid-round lets the index go on past the old end.
  EXPECT_EQ(nextIndex(4, 7), 5);

  int hidden = 3;
  std::vector<int> cells;
  for (int k = 0; k < 7; ++k) cells.push_back(hidden = nextHidden(hidden));
  EXPECT_EQ(cells, (std::vector<int>{5, 1, 3, 5, 1, 3, 5}));
}

TEST(EcuacionesNumbers, EquationsAreTrueSumsAndDifferencesWithinTheirBounds) {
  eng::seedRandom(7);
  std::set<char> ops;
  bool zero = false;
  for (int r : {4, 5, 11, 27}) {
    for (int k = 0; k < 400; ++k) {
      const Equation e = makeEquation(r);
      ASSERT_EQ(e.r, r);
      ops.insert(e.op);
      if (e.op == '+') {
        EXPECT_EQ(e.a + e.b, r);
        EXPECT_GE(e.a, 1);
        EXPECT_GE(e.b, 1);
      } else {
        ASSERT_EQ(e.op, '-');
        EXPECT_EQ(e.a - e.b, r);
        EXPECT_GE(e.a, r);
        EXPECT_LE(e.a, r * 3 / 2);
        zero = zero || e.b == 0;
      }
      EXPECT_EQ(e.cellText(2), std::string(1, e.op));
      EXPECT_EQ(e.cellText(4), "=");
      EXPECT_EQ(e.cellText(5), std::to_string(r));
    }
  }
  EXPECT_EQ(ops.size(), 2u) << "both sums and differences";
  EXPECT_TRUE(zero) << "a difference can take 0 away";
}

TEST(EcuacionesNumbers, AnswerValuesAreDistinctHoldTheHiddenValueAndStayNearIt) {
  eng::seedRandom(11);
  // A hidden 0 (the second number of a difference), small values that still
  // get distractors from 1 .. 7, and larger ones from 1 .. 1.5 x.
  struct Case {
    int x, top;
  };
  for (const Case c : {Case{0, 7}, Case{1, 7}, Case{4, 7}, Case{5, 7}, Case{6, 9}, Case{13, 19}, Case{27, 40}}) {
    std::set<int> offered;
    for (int k = 0; k < 2000; ++k) {
      const auto v = answerValues(c.x);
      ASSERT_EQ(v[0], c.x);
      ASSERT_TRUE(v[0] != v[1] && v[0] != v[2] && v[1] != v[2])
          << "x " << c.x << ": " << v[0] << " " << v[1] << " " << v[2];
      // The second is at most one above the range; the third, when it had to
      // move, the sum of the first two (or one above the second).
      EXPECT_GE(v[1], 1);
      EXPECT_LE(v[1], c.top + 1);
      EXPECT_GE(v[2], 1);
      EXPECT_LE(v[2], c.x + c.top + 1);
      offered.insert(v[1]);
    }
    for (int n = 1; n <= c.top; ++n)
      if (n != c.x) {
        EXPECT_TRUE(offered.count(n)) << "x " << c.x << " never offers " << n;
      }
  }
}

}  // namespace
