// The boats game's numbers: counts that grow per turn, the boat numbers, the
// serving order, the passengers, where the boats stand and the delivery rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

#include "engine/core/random.h"
#include "games/barcas/barcas_logic.h"

using namespace cm::barcas;

namespace {

// "a+b" or "a-b" read back into its parts.
struct Parsed {
  int a = 0, b = 0;
  // The '?' left by a failed parse falls to the subtraction, so an unread text gives 0 - 0 = 0,
  // which equals none of the boat numbers tried below.
  char op = '?';
  int value() const { return op == '+' ? a + b : a - b; }
};
Parsed parse(const std::string& t) {
  Parsed p;
  // The search starts at index 1 so that a leading minus would belong to the first number: "-3+5"
  // would split at index 2, not at 0.
  const size_t at = t.find_first_of("+-", 1);
  EXPECT_NE(at, std::string::npos) << t;
  // EXPECT_NE records a failure but carries on, and the ASSERT macros cannot be used in a function
  // that returns a value. Without this return, at + 1 would wrap to 0 and the whole text would be
  // read as the second number.
  if (at == std::string::npos) return p;
  p.a = std::stoi(t.substr(0, at));
  p.b = std::stoi(t.substr(at + 1));
  p.op = t[at];
  // Putting the text together again catches what std::stoi lets through: leading spaces, leading
  // zeros and trailing characters.
  EXPECT_EQ(t, std::to_string(p.a) + p.op + std::to_string(p.b)) << "written without spaces";
  return p;
}

TEST(BarcasNumbers, CountStartsByTheFirstEntrysLevelAndGrowsByThreeTimesTheLevel) {
  EXPECT_EQ(firstCount(1), 1);
  EXPECT_EQ(firstCount(2), 6);
  EXPECT_EQ(firstCount(3), 11);
  // Turns 1, 2, 3 at nivel 1 draw from 4..11, 4..14, 4..17.
  int count = firstCount(1);
  for (int top : {11, 14, 17}) {
    // The count carries over from turn to turn: 1 becomes 4, 7 and then 10. Each list holds four
    // numbers more than its count, so the sizes are 8, 11 and 14, which is top - 3.
    count = grownCount(count, 1);
    std::vector<int> list = numberList(count);
    ASSERT_EQ(list.size(), static_cast<size_t>(top - 3));
    // The list comes shuffled, so it is sorted before the comparison with the unbroken run from 4.
    // Equality then also rules out gaps and duplicates.
    std::sort(list.begin(), list.end());
    std::vector<int> want(list.size());
    std::iota(want.begin(), want.end(), 4);
    EXPECT_EQ(list, want) << "count " << count;
  }
  EXPECT_EQ(grownCount(11, 3), 20);
}

TEST(BarcasNumbers, TheBoatsNumbersAreShuffledSoEveryNumberReachesEveryBoat) {
  eng::seedRandom(7);
  std::set<int> first, third;
  for (int k = 0; k < 400; ++k) {
    // The list holds eight numbers, so 400 shuffles leave practically no chance that one of them
    // never reaches a sampled position. The fixed seed keeps the result repeatable.
    const std::vector<int> list = numberList(4);  // 4..11
    first.insert(list[0]);
    third.insert(list[2]);
  }
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(third.size(), 8u);
}

TEST(BarcasNumbers, ServingOrderIsEveryOrderOfTheThreeBoats) {
  eng::seedRandom(3);
  std::set<std::array<int, 3>> seen;
  for (int k = 0; k < 300; ++k) {
    std::array<int, 3> o = servingOrder();
    std::array<int, 3> sorted = o;
    std::sort(sorted.begin(), sorted.end());
    // Sorting a copy proves that each boat appears exactly once, while the unsorted order goes
    // into the set. Three boats have 3! = 6 orders.
    ASSERT_EQ(sorted, (std::array<int, 3>{1, 2, 3}));
    seen.insert(o);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(BarcasPassengers, ThreeConsecutiveStandardCharactersFromOneOfTheFirstFour) {
  struct Case {
    int first;
    std::array<std::string, 3> riders;
  };
  for (const Case& c : {Case{1, {"ardilla", "koala", "conejo"}}, Case{2, {"koala", "conejo", "mapache"}},
                        Case{3, {"conejo", "mapache", "mofeta"}}, Case{4, {"mapache", "mofeta", "zorro"}}})
    EXPECT_EQ(passengers(c.first), c.riders) << "first " << c.first;
  eng::seedRandom(11);
  std::set<int> drawn;
  for (int k = 0; k < 200; ++k) drawn.insert(drawFirstPassenger());
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4}));
}

TEST(BarcasBoats, OuterBoatsMoveOutByHalfTheVisibleMarginAndStayWhole) {
  struct Case {
    double left;
    float x1, x2, x3;
  };
  // On 4:3 (left 0) and a little wider the outer boats come in until their 440-wide pictures fit.
  for (const Case& c : {Case{-160, 100, 480, 860}, Case{0, 220, 480, 740}, Case{-40, 180, 480, 780},
                        Case{-100, 130, 480, 830}}) {
    // The expected x1 is the larger of 180 + left / 2 and left + 220, where 220 is half a picture.
    // At -100 that is max(130, 120) = 130; at -40 it is max(160, 180) = 180. Boat 3 mirrors it at
    // 960 - x1.
    EXPECT_FLOAT_EQ(boatX(1, 960, c.left), c.x1) << "LEFT " << c.left;
    EXPECT_FLOAT_EQ(boatX(2, 960, c.left), c.x2) << "LEFT " << c.left;
    EXPECT_FLOAT_EQ(boatX(3, 960, c.left), c.x3) << "LEFT " << c.left;
  }
  EXPECT_FLOAT_EQ(boatY(1), 520);
  EXPECT_FLOAT_EQ(boatY(2), 430);
  EXPECT_FLOAT_EQ(boatY(3), 310);
}

TEST(BarcasCalculation, SumsAndDifferencesOfTheBoatsNumberWithinTheirBounds) {
  eng::seedRandom(5);
  for (int n : {4, 7, 11, 25}) {
    bool sum = false, difference = false, zero = false;
    for (int k = 0; k < 300; ++k) {
      const cm::Calc c = calculation(n);
      const std::string t = c.text();
      const Parsed p = parse(t);
      // A sum's largest number is its total, n; a difference's is the number it starts from.
      EXPECT_EQ(largestOf(c), p.op == '+' ? n : p.a) << t;
      ASSERT_EQ(p.value(), n) << t;
      if (p.op == '+') {
        sum = true;
        EXPECT_GE(p.a, 1) << t;
        EXPECT_LE(p.a, n - 1) << t;
      } else {
        difference = true;
        EXPECT_GE(p.a, n) << t;
        // The cast rounds down: for 7 a difference may start anywhere from 7 to 10, for 25 up to
        // 37. Starting at n itself is what subtracts 0.
        EXPECT_LE(p.a, static_cast<int>(1.5 * n)) << t;
        zero = zero || p.b == 0;
      }
    }
    EXPECT_TRUE(sum && difference) << n;
    EXPECT_TRUE(zero) << "a difference can take 0 away from " << n;
  }
}

TEST(BarcasDelivery, LessThanOneHundredFromTheBoatsNumber) {
  // The limit is strict and measured from the number, 70 to the right of the boat's x. (269.9,
  // 520) is 99.9 away and counts, (270, 520) is 100 away and does not. Diagonally, (240, 590) is
  // about 99 away and (241, 591) about 100.4. (30, 520) fails although it is just 70 from the
  // boat's own x.
  struct Case {
    float x, y;
    bool in;
  };
  // Boat at (100, 520): its number stands at (170, 520).
  for (const Case& c : {Case{170, 520, true}, Case{269.9f, 520, true}, Case{270, 520, false}, Case{170, 420, false},
                        Case{100, 520, true}, Case{30, 520, false}, Case{240, 590, true}, Case{241, 591, false}})
    EXPECT_EQ(delivered(c.x, c.y, 100, 520), c.in) << c.x << ", " << c.y;
}

}  // namespace
