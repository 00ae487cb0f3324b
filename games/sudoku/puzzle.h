#pragma once
// The number logic of the cross-number puzzle: a 5 x 5 grid of two rows and two
// columns of small equations sharing one operator, closed by a fifth equation
// in the corner. Pure functions, no display: the scene draws what these give.
//
//   a  op  b  =  a op b
//   op  #  op #  op
//   c  op  d  =  c op d
//   =   #  =  #  =
//   a op c  op  b op d  =  (a op c) op (b op d)
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cm::sudoku {

enum class Op { Add, Mul };

// The four free numbers of a puzzle.
struct Numbers {
  int a = 1, b = 1, c = 1, d = 1;
  friend bool operator==(const Numbers&, const Numbers&) = default;
};

// What a grid cell holds.
enum class CellKind { Number, Operator, Equals, Dark };

struct Puzzle {
  Op op = Op::Add;
  Numbers n;
  int bound = 1;                      // the M the numbers were drawn up to
  std::array<long, 25> value{};       // the number of each number cell (0 elsewhere)
  std::array<CellKind, 25> kind{};    // cells 1..25 at index 0..24, row by row
};

// The nine number cells, 1-based, row by row.
inline constexpr std::array<int, 9> kNumberCells = {1, 3, 5, 11, 13, 15, 21, 23, 25};

// random(n): a whole number from 1 to n. The scene passes the app's shared one.
using Random = std::function<int(int)>;

// The operator as shown: "+" or the letter "x".
const char* opText(Op op);
long apply(Op op, long x, long y);

// Moves numbers apart so that the grid does not repeat itself too plainly, in
// this order: a = c moves c up by 2; a = b moves b up by 2; b = c moves b up by
// 2; a = d moves d up by 2. Equal numbers can remain (b = d, for one).
Numbers separate(Numbers n);

// Fills the grid for an operator and four numbers (no separation applied).
Puzzle buildPuzzle(Op op, Numbers n);

// A new puzzle at a difficulty (1..3): M = random(5 * nivel), then the operator
// (random(2): 1 addition, 2 multiplication), and for multiplication M again as
// random(3 * nivel); then a, b, c, d = random(M) each, separated, and the grid.
Puzzle drawPuzzle(int nivel, const Random& random);

// The text a cell shows: its number, the operator, "=" or "" for a dark cell.
std::string cellText(const Puzzle& p, int cell);

// Whether the five equations of the grid hold.
bool equationsHold(const Puzzle& p);

// The number cells as the child fills them, cells 1..25 at index 0..24: a
// shown cell holds its number, a hidden one the tile placed on it, or nothing
// while it waits for a tile.
using Filling = std::array<std::optional<long>, 25>;

// The filling a puzzle starts with: its numbers, the `hidden` cells waiting.
Filling startFilling(const Puzzle& p, const std::vector<int>& hidden);

// Whether the grid is full and every row and column holds.
bool holds(Op op, const Filling& f);

// Whether the tiles still to place fill the waiting cells, one tile to each, in
// some order that makes every row and column hold. A puzzle can have more than
// one such order ("? x ? = 12" takes 6 and 2 either way round when the columns
// allow it), and any of them solves it.
bool completable(Op op, const Filling& f, std::vector<long> tiles);

// Whether a tile may go into a cell: the cell waits for a tile, and with the
// tile there the `others` (the tiles still to place besides it) complete the
// grid. A cell that shows its number never takes a tile.
bool fits(Op op, Filling f, int cell, long tile, const std::vector<long>& others);

}  // namespace cm::sudoku
