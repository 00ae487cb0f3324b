// The 2048 board: the move rule in all four directions, the score it makes,
// spawns, the no-move test, levels and colours.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/random.h"
#include "games/2048/board2048.h"

namespace {
using cm::g2048::Board;
using cm::g2048::Cell;
using cm::g2048::Dir;
using Line = std::array<int, 4>;  // listed from the edge the tiles move towards

// Line k of a board as seen walking from the edge of d.
Cell cellOf(Dir d, int k, int i) {
  switch (d) {
    case Dir::Left: return {k, i};
    case Dir::Right: return {k, 5 - i};
    case Dir::Up: return {i, k};
    case Dir::Down: return {5 - i, k};
  }
  // Reached only by a value outside the four cases; it gives the function a return on every path.
  return {1, 1};
}

Board withLine(Dir d, int k, const Line& line) {
  Board b;
  for (int i = 1; i <= 4; ++i) b.set(cellOf(d, k, i), line[i - 1]);
  return b;
}

// The inverse of withLine: it walks the same cells in the same order, so before and after compare
// directly whatever the direction.
Line lineOf(const Board& b, Dir d, int k) {
  Line l{};
  for (int i = 1; i <= 4; ++i) l[i - 1] = b.at(cellOf(d, k, i));
  return l;
}

// Both lines are listed from the edge, which lets one case serve all four directions. The gain is
// the sum of the tiles made: {4, 4, 2, 2} makes an 8 and a 4, so 12.
struct MoveCase {
  const char* what;
  Line before, after;
  int gained;
  bool changed;
};

const MoveCase kCases[] = {
    {"four equal make two merges", {2, 2, 2, 2}, {4, 4, 0, 0}, 8, true},
    {"a tile made in this move does not merge again", {2, 2, 4, 0}, {4, 4, 0, 0}, 4, true},
    {"the pair behind a different tile merges", {4, 2, 2, 0}, {4, 4, 0, 0}, 4, true},
    {"of three equal the two nearest the edge merge", {2, 2, 2, 0}, {4, 2, 0, 0}, 4, true},
    {"equal tiles merge across a gap", {2, 0, 0, 2}, {4, 0, 0, 0}, 4, true},
    {"a lone tile slides to the edge", {0, 0, 0, 2}, {2, 0, 0, 0}, 0, true},
    {"a tile against the wall stays", {2, 0, 0, 0}, {2, 0, 0, 0}, 0, false},
    {"a packed line without pairs stays", {2, 4, 8, 16}, {2, 4, 8, 16}, 0, false},
    {"two pairs of different numbers", {4, 4, 2, 2}, {8, 4, 0, 0}, 12, true},
    {"slides and merges after a gap", {0, 8, 0, 8}, {16, 0, 0, 0}, 16, true},
    {"a merged tile is not merged into by its equal", {4, 4, 8, 0}, {8, 8, 0, 0}, 8, true},
    {"empty line", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, false},
};

TEST(Board2048Move, EveryCaseInEveryDirectionAndEveryLine) {
  for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down})
    for (int k = 1; k <= 4; ++k)
      for (const MoveCase& c : kCases) {
        Board b = withLine(d, k, c.before);
        auto r = b.move(d);
        SCOPED_TRACE(std::string(c.what) + ", " + cm::g2048::dirName(d) + ", line " + std::to_string(k));
        EXPECT_EQ(lineOf(b, d, k), c.after) << b.str();
        EXPECT_EQ(r.gained, c.gained);
        EXPECT_EQ(r.changed, c.changed);
        // A tile that stays put gets no entry, so an empty move list and an unchanged board must
        // go together.
        EXPECT_EQ(r.changed, !r.moves.empty());
        // Counts the whole board, so a tile that strayed into another line is caught although
        // lineOf sees only line k.
        EXPECT_EQ(b.tileCount(), withLine(d, k, c.after).tileCount());
      }
}

TEST(Board2048Move, LinesMoveOnTheirOwnAndTheMoveListSaysWhereEachTileWent) {
  // In row 3 the second 4 joins the first and makes an 8; the 8 that follows slides up to it but
  // may not merge in the same move.
  Board b = Board::fromRows({{{2, 2, 0, 0}, {0, 0, 0, 0}, {4, 0, 4, 8}, {0, 0, 0, 16}}});
  auto r = b.move(Dir::Left);
  EXPECT_EQ(b, Board::fromRows({{{4, 0, 0, 0}, {0, 0, 0, 0}, {8, 8, 0, 0}, {16, 0, 0, 0}}})) << b.str();
  // The 4 made in row 1 plus the 8 made in row 3; slides score nothing.
  EXPECT_EQ(r.gained, 12);
  // The tiles at (1,1) and (3,1) are merged into without moving, so they have no entry of their
  // own.
  ASSERT_EQ(r.moves.size(), 4u);
  // Row 1: (1,2) merges into (1,1); row 3: (3,3) merges into (3,1), the 8 slides by 2.
  EXPECT_TRUE(r.moves[0].merged);
  EXPECT_EQ(r.moves[0].from, (Cell{1, 2}));
  EXPECT_EQ(r.moves[0].to, (Cell{1, 1}));
  EXPECT_TRUE(r.moves[1].merged);
  EXPECT_EQ(r.moves[1].to, (Cell{3, 1}));
  EXPECT_FALSE(r.moves[2].merged);
  EXPECT_EQ(r.moves[2].from, (Cell{3, 4}));
  EXPECT_EQ(r.moves[2].to, (Cell{3, 2}));
  EXPECT_EQ(r.moves[3].to, (Cell{4, 1}));
  ASSERT_EQ(r.doublings.size(), 2u);
  EXPECT_EQ(r.doublings[0].at, (Cell{1, 1}));
  EXPECT_EQ(r.doublings[0].number, 4);
  // Holds the number after the merge, not the two 4s that went into it.
  EXPECT_EQ(r.doublings[1].number, 8);
  EXPECT_FALSE(r.madeWin);
}

TEST(Board2048Move, MakingA2048TileIsReported) {
  Board b = Board::fromRows({{{0, 1024, 0, 1024}, {0, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}}});
  auto r = b.move(Dir::Right);
  EXPECT_TRUE(r.madeWin);
  EXPECT_EQ(r.gained, 2048);
  EXPECT_EQ(b.at({1, 4}), 2048);
  EXPECT_EQ(b.highest(), 2048);
  // The copy already holds a 2048 and nothing on it can move right: the flag tells that this move
  // made the tile, not that the board has one.
  Board again = b;
  EXPECT_FALSE(again.move(Dir::Right).madeWin);
}

TEST(Board2048Move, AFullBoardWithoutEqualNeighboursChangesInNoDirection) {
  // A chequerboard of 2 and 4: no cell equals a neighbour and none is empty, so neither a merge
  // nor a slide is possible.
  const Board locked = Board::fromRows({{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}});
  EXPECT_FALSE(locked.canMove());
  for (Dir d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
    Board b = locked;
    auto r = b.move(d);
    EXPECT_FALSE(r.changed) << cm::g2048::dirName(d);
    EXPECT_EQ(b, locked);
  }
  // One equal pair, vertical or horizontal, or one empty cell is a move.
  Board vertical = locked;
  vertical.set({4, 1}, 2);
  EXPECT_TRUE(vertical.canMove());
  Board horizontal = locked;
  horizontal.set({1, 2}, 2);
  EXPECT_TRUE(horizontal.canMove());
  Board hole = locked;
  hole.set({3, 3}, 0);
  EXPECT_TRUE(hole.canMove());
}

TEST(Board2048Spawn, PicksTheNthEmptyCellRowByRowAndRollsA2BelowNine) {
  Board b = Board::fromRows({{{2, 0, 2, 0}, {0, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 0, 2}}});
  // Empty cells in order: (1,2) (1,4) (2,1) (4,3).
  auto s = b.spawnAt(3, 8);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->at, (Cell{2, 1}));
  EXPECT_EQ(s->number, 2);
  EXPECT_EQ(b.at({2, 1}), 2);
  s = b.spawnAt(3, 9);  // now (4,3) is the third empty cell
  ASSERT_TRUE(s);
  EXPECT_EQ(s->at, (Cell{4, 3}));
  EXPECT_EQ(s->number, 4);
  // The index counts from 1, so 0 names no cell. After two spawns only (1,2) and (1,4) are empty,
  // so 3 is past the end.
  EXPECT_FALSE(b.spawnAt(0, 1));
  EXPECT_FALSE(b.spawnAt(3, 1));
  Board full = Board::fromRows({{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}});
  EXPECT_FALSE(full.spawnRandom());
}

TEST(Board2048Spawn, RandomSpawnsFillEveryCellAndAreTwosAboutEightTimesInTen) {
  // A fixed seed makes the counts below the same on every run.
  eng::seedRandom(11);
  std::map<int, int> numbers;
  std::set<int> cells;
  for (int i = 0; i < 4000; ++i) {
    // A new empty board each time, so all 16 cells are open to every draw.
    Board b;
    auto s = b.spawnRandom();
    ASSERT_TRUE(s);
    ++numbers[s->number];
    // Flattens the 1-based cell to 0..15: (4,3) becomes 3 * 4 + 3 - 1 = 14.
    cells.insert((s->at.row - 1) * 4 + s->at.col - 1);
  }
  EXPECT_EQ(numbers.size(), 2u);
  // With 4000 draws the share of twos has a standard deviation of about 0.006, so 0.03 leaves
  // ample room for chance.
  EXPECT_NEAR(numbers[2] / 4000.0, 0.8, 0.03);
  EXPECT_EQ(cells.size(), 16u);
  Board b;
  // Sixteen spawns must fill the board with no cell used twice; the seventeenth then finds no
  // room.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(b.spawnRandom());
  EXPECT_EQ(b.tileCount(), 16);
  EXPECT_FALSE(b.spawnRandom());
}

TEST(Board2048Tiles, LevelsAndColours) {
  EXPECT_EQ(cm::g2048::levelOf(2), 1);
  EXPECT_EQ(cm::g2048::levelOf(4), 2);
  // The level is the exponent of two: 2048 is 2 to the 11th. Zero, negative numbers and numbers
  // such as 6 have level 0.
  EXPECT_EQ(cm::g2048::levelOf(2048), 11);
  EXPECT_EQ(cm::g2048::levelOf(4096), 12);
  EXPECT_EQ(cm::g2048::levelOf(6), 0);
  EXPECT_EQ(cm::g2048::levelOf(0), 0);
  EXPECT_EQ(cm::g2048::levelOf(-4), 0);
  using cm::g2048::coloursOf;
  EXPECT_EQ(coloursOf(1).square, (cm::g2048::Rgb{238, 228, 218}));
  EXPECT_EQ(coloursOf(1).text, cm::g2048::kDarkText);
  EXPECT_EQ(coloursOf(2).text, cm::g2048::kDarkText);
  EXPECT_EQ(coloursOf(3).text, cm::g2048::kWhiteText);
  EXPECT_EQ(coloursOf(10).square, coloursOf(11).square);
  // 4096 and above differ from 2048 and from each other, and stay defined far beyond.
  EXPECT_NE(coloursOf(12).square, coloursOf(11).square);
  EXPECT_NE(coloursOf(13).square, coloursOf(12).square);
  // Far levels share the last colour instead of running past the table, and level 0 below borrows
  // that of level 1.
  EXPECT_EQ(coloursOf(40).square, coloursOf(16).square);
  EXPECT_EQ(coloursOf(0).square, coloursOf(1).square);
  // Numbers that are not powers of two never reach the board.
  Board b = Board::fromRows({{{3, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}});
  // The 1 is dropped together with the 3, although it is 2 to the power 0.
  EXPECT_EQ(b.tileCount(), 0);
}

}  // namespace
