// The cross-number puzzle's drawing: bounds per operator and difficulty, the
// separation of equal numbers, and the grid's contents.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "engine/core/random.h"
#include "games/sudoku/puzzle.h"

namespace sd = cm::sudoku;

namespace {

// A random source that hands out a fixed list of draws and records each bound asked for.
struct Scripted {
  std::deque<int> draws;
  std::vector<int> bounds;
  sd::Random fn() {
    return [this](int n) {
      bounds.push_back(n);
      EXPECT_FALSE(draws.empty()) << "more draws than scripted";
      int v = draws.empty() ? 1 : draws.front();
      if (!draws.empty()) draws.pop_front();
      return v;
    };
  }
};

}  // namespace

TEST(SudokuPuzzle, SeparationTable) {
  struct Case {
    sd::Numbers in, out;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {1, 5, 3, 3}},      // every rule fires, b twice
      {{9, 9, 9, 9}, {9, 13, 11, 11}},   // the largest multiplication draw
      {{2, 3, 4, 5}, {2, 3, 4, 5}},      // nothing equal: unchanged
      {{2, 4, 4, 2}, {2, 6, 4, 4}},      // b = c moves b; a = d moves d
      {{3, 5, 1, 5}, {3, 5, 1, 5}},      // b = d is allowed to stay
      {{4, 1, 2, 7}, {4, 1, 2, 7}},      // a = c + 2 after nothing: left alone
      {{2, 2, 4, 9}, {2, 6, 4, 9}},      // a = b gives b = 4 = c, moved on to 6
      {{5, 7, 5, 3}, {5, 9, 7, 3}},      // a = c gives c = 7 = b, b moves to 9
      {{5, 3, 3, 1}, {5, 5, 3, 1}},      // b = c moves b onto a: the rules do not look back
  };
  for (const auto& c : cases) EXPECT_EQ(sd::separate(c.in), c.out) << c.in.a << c.in.b << c.in.c << c.in.d;
}

TEST(SudokuPuzzle, DrawOrderAndBounds) {
  // Addition: M drawn up to 5 * nivel, operator draw 1, then four numbers up to M.
  Scripted add{{4, 1, 2, 3, 4, 1}};
  sd::Puzzle p = sd::drawPuzzle(2, add.fn());
  EXPECT_EQ(add.bounds, (std::vector<int>{10, 2, 4, 4, 4, 4}));
  EXPECT_EQ(p.op, sd::Op::Add);
  EXPECT_EQ(p.bound, 4);
  EXPECT_EQ(p.n, (sd::Numbers{2, 3, 4, 1}));

  // Multiplication: M is drawn again, up to 3 * nivel.
  Scripted mul{{15, 2, 9, 9, 9, 9, 9}};
  p = sd::drawPuzzle(3, mul.fn());
  EXPECT_EQ(mul.bounds, (std::vector<int>{15, 2, 9, 9, 9, 9, 9}));
  EXPECT_EQ(p.op, sd::Op::Mul);
  EXPECT_EQ(p.n, (sd::Numbers{9, 13, 11, 11}));
  EXPECT_EQ(p.value[24], 14157);  // (9 x 11) x (13 x 11)
  EXPECT_TRUE(sd::equationsHold(p));
}

TEST(SudokuPuzzle, GridLayout) {
  sd::Puzzle p = sd::buildPuzzle(sd::Op::Add, {2, 3, 4, 5});
  const char* expected[25] = {"2", "+", "3", "=", "5",  "+", "", "+", "", "+",  "4", "+", "5", "=", "9",
                              "=", "", "=", "", "=",  "6", "+", "8", "=", "14"};
  for (int cell = 1; cell <= 25; ++cell) EXPECT_EQ(sd::cellText(p, cell), expected[cell - 1]) << "cell " << cell;
  EXPECT_EQ(sd::cellText(sd::buildPuzzle(sd::Op::Mul, {2, 3, 4, 5}), 2), "x");
  EXPECT_EQ(sd::cellText(sd::buildPuzzle(sd::Op::Mul, {2, 3, 4, 5}), 25), "120");
  EXPECT_EQ(sd::cellText(p, 0), "");
  EXPECT_EQ(sd::cellText(p, 26), "");
  for (int cell : sd::kNumberCells) EXPECT_EQ(p.kind[static_cast<size_t>(cell - 1)], sd::CellKind::Number);
}

TEST(SudokuPuzzle, DrawnPuzzlesHoldAndStayInRange) {
  eng::seedRandom(7);
  std::set<sd::Op> ops;
  for (int nivel = 1; nivel <= 3; ++nivel) {
    for (int k = 0; k < 400; ++k) {
      sd::Puzzle p = sd::drawPuzzle(nivel, [](int n) { return eng::random(n); });
      ops.insert(p.op);
      ASSERT_TRUE(sd::equationsHold(p));
      const int maxM = p.op == sd::Op::Add ? 5 * nivel : 3 * nivel;
      ASSERT_GE(p.bound, 1);
      ASSERT_LE(p.bound, maxM);
      // Each number is drawn up to M and moved up by at most 4 (b: twice).
      for (int v : {p.n.a, p.n.c, p.n.d}) {
        ASSERT_GE(v, 1);
        ASSERT_LE(v, p.bound + 2);
      }
      ASSERT_GE(p.n.b, 1);
      ASSERT_LE(p.n.b, p.bound + 4);
      // After separation a differs from c and d (b may land on a, see above).
      ASSERT_NE(p.n.a, p.n.c);
      ASSERT_NE(p.n.a, p.n.d);
    }
  }
  EXPECT_EQ(ops.size(), 2u);
}
