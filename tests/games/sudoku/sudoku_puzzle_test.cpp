// The cross-number puzzle's drawing: bounds per operator and difficulty, the
// separation of equal numbers, and the grid's contents; filling it: which
// tile a cell takes, and when the grid is won.
#include <gtest/gtest.h>

#include <algorithm>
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

// ---------------------------------------------------------------- filling the grid

namespace {

// A puzzle with its hidden cells waiting, and the tiles (the hidden numbers).
struct Start {
  sd::Puzzle p;
  std::vector<int> hidden;
  sd::Filling f;
  std::vector<long> tiles;
};

Start start(sd::Op op, sd::Numbers n, std::vector<int> hidden) {
  Start s{sd::buildPuzzle(op, n), hidden, {}, {}};
  s.f = sd::startFilling(s.p, hidden);
  for (int c : hidden) s.tiles.push_back(s.p.value[static_cast<size_t>(c - 1)]);
  return s;
}

// The tiles left once `tile` is taken from them (one copy).
std::vector<long> without(std::vector<long> tiles, long tile) {
  tiles.erase(std::find(tiles.begin(), tiles.end(), tile));
  return tiles;
}

}  // namespace

TEST(SudokuFilling, TheStartShowsEveryNumberButTheHiddenOnesAndIsNotYetWon) {
  const Start s = start(sd::Op::Add, {2, 3, 4, 5}, {1, 13, 15, 25});
  for (int c : sd::kNumberCells) {
    const bool hidden = std::count(s.hidden.begin(), s.hidden.end(), c) > 0;
    EXPECT_EQ(s.f[static_cast<size_t>(c - 1)].has_value(), !hidden) << c;
    if (!hidden) {
      EXPECT_EQ(*s.f[static_cast<size_t>(c - 1)], s.p.value[static_cast<size_t>(c - 1)]) << c;
    }
  }
  EXPECT_FALSE(sd::holds(s.p.op, s.f)) << "a grid with waiting cells is not won";
  EXPECT_TRUE(sd::completable(s.p.op, s.f, s.tiles));
  EXPECT_FALSE(sd::completable(s.p.op, s.f, {2, 5, 9})) << "one tile short";
  EXPECT_FALSE(sd::completable(s.p.op, s.f, {2, 5, 9, 15})) << "15 belongs nowhere";
}

TEST(SudokuFilling, ATileFitsAWaitingCellWhenTheOthersCanStillCompleteTheGrid) {
  // "? x ? = 12 / 4 x 4 = 16 / ? x ? = 192" with the tiles 6, 2, 24 and 8: a, b =
  // 6, 2 (columns 24 and 8) or 2, 6 (columns 8 and 24) both hold.
  const Start twoWays = start(sd::Op::Mul, {6, 2, 4, 4}, {1, 3, 21, 23});
  ASSERT_EQ(twoWays.tiles, (std::vector<long>{6, 2, 24, 8}));
  // "1 + 5 = 6 / 3 + 3 = 6 / 4 + 8 = 12" with 6, 3, 4 and 12 hidden: 6 and 3 also
  // show elsewhere in the grid.
  const Start shown = start(sd::Op::Add, {1, 5, 3, 3}, {5, 13, 21, 25});
  ASSERT_EQ(shown.tiles, (std::vector<long>{6, 3, 4, 12}));

  struct Case {
    const char* what;
    const Start& s;
    std::vector<std::pair<int, long>> before;  // tiles already placed: cell, tile
    int cell;
    long tile;
    bool fits;
  };
  const Case cases[] = {
      {"the drawn number in its cell", twoWays, {}, 1, 6, true},
      {"the other way round: 2 first", twoWays, {}, 1, 2, true},
      {"the other way round: 8 below", twoWays, {}, 21, 8, true},
      {"no completion with 24 in the corner", twoWays, {}, 1, 24, false},
      {"no completion with 6 below", twoWays, {}, 21, 6, false},
      {"after 2 in cell 1, 6 goes to cell 3", twoWays, {{1, 2}}, 3, 6, true},
      {"after 2 in cell 1, 24 no longer goes to cell 3", twoWays, {{1, 2}}, 3, 24, false},
      {"after 2 in cell 1, cell 21 needs 8", twoWays, {{1, 2}}, 21, 24, false},
      {"after 2 in cell 1, 8 in cell 21", twoWays, {{1, 2}}, 21, 8, true},
      {"a placed cell takes no second tile", twoWays, {{1, 6}}, 1, 2, false},
      {"the last tile closes the grid", twoWays, {{1, 2}, {3, 6}, {21, 8}}, 23, 24, true},
      {"the last tile must close the grid", twoWays, {{1, 6}, {3, 2}, {21, 8}}, 23, 24, false},
      {"a shown 6 takes no tile 6", shown, {}, 15, 6, false},
      {"a shown 3 takes no tile 3", shown, {}, 11, 3, false},
      {"its own hidden cell does", shown, {}, 13, 3, true},
      {"a sign takes no tile", shown, {}, 2, 3, false},
      {"a dark cell takes no tile", shown, {}, 7, 3, false},
      {"off the grid", shown, {}, 26, 3, false},
  };
  for (const Case& c : cases) {
    sd::Filling f = c.s.f;
    std::vector<long> left = c.s.tiles;
    for (auto [cell, tile] : c.before) {
      f[static_cast<size_t>(cell - 1)] = tile;
      left = without(left, tile);
    }
    // The tile itself is taken from the tiles left; a tile not among them is
    // tried with all of them as the others.
    const auto it = std::find(left.begin(), left.end(), c.tile);
    const std::vector<long> others = it == left.end() ? left : without(left, c.tile);
    EXPECT_EQ(sd::fits(c.s.p.op, f, c.cell, c.tile, others), c.fits) << c.what;
  }
}

TEST(SudokuFilling, DrawnPuzzlesTakeTheirOwnTilesAndEveryOtherFillingThatHolds) {
  // Drawn puzzles and hidden cells as the game draws them. The drawn filling is
  // always taken, tile by tile; a puzzle with a second filling that holds (found
  // by search: about one in a hundred) takes that one too, tile by tile, and a
  // grid no order completes never takes its first tile.
  eng::seedRandom(24);
  auto random = [](int n) { return eng::random(n); };
  int secondWays = 0;
  for (int k = 0; k < 3000; ++k) {
    const int nivel = 1 + k % 3;
    const sd::Puzzle p = sd::drawPuzzle(nivel, random);
    std::vector<int> cells(sd::kNumberCells.begin(), sd::kNumberCells.end());
    for (size_t i = cells.size(); i >= 2; --i) std::swap(cells[i - 1], cells[static_cast<size_t>(random(static_cast<int>(i))) - 1]);
    const std::vector<int> hidden(cells.begin(), cells.begin() + 4);
    const sd::Filling start = sd::startFilling(p, hidden);
    std::vector<long> tiles;
    for (int c : hidden) tiles.push_back(p.value[static_cast<size_t>(c - 1)]);

    // Every order of the tiles over the hidden cells: placed one by one, each
    // step fits exactly when the whole order holds.
    std::vector<size_t> order = {0, 1, 2, 3};
    do {
      sd::Filling full = start;
      for (size_t j = 0; j < 4; ++j) full[static_cast<size_t>(hidden[j] - 1)] = tiles[order[j]];
      const bool holds = sd::holds(p.op, full);
      bool drawn = true;
      for (size_t j = 0; j < 4; ++j) drawn = drawn && tiles[order[j]] == tiles[j];
      if (drawn) {
        ASSERT_TRUE(holds) << "the drawn filling holds";
      }
      if (holds && !drawn) ++secondWays;

      sd::Filling f = start;
      std::vector<long> left = tiles;
      bool allFit = true;
      for (size_t j = 0; j < 4 && allFit; ++j) {
        const long t = tiles[order[j]];
        left = without(left, t);
        allFit = sd::fits(p.op, f, hidden[j], t, left);
        f[static_cast<size_t>(hidden[j] - 1)] = t;
      }
      ASSERT_EQ(allFit, holds) << "puzzle " << k << ": a filling is taken tile by tile exactly when it holds";
    } while (std::next_permutation(order.begin(), order.end()));
    // No shown number takes a tile, whatever its number.
    for (int c : sd::kNumberCells) {
      if (std::find(hidden.begin(), hidden.end(), c) != hidden.end()) continue;
      for (long t : tiles) ASSERT_FALSE(sd::fits(p.op, start, c, t, without(tiles, t))) << "puzzle " << k;
    }
  }
  EXPECT_GT(secondWays, 0) << "the search found no puzzle with a second filling";
}
