/*
 * Makes the cross-number grid and judges what is placed on it. drawPuzzle draws four numbers,
 * passes them through separate and lets buildPuzzle derive the other five. startFilling opens the
 * hidden cells of that grid; from then on fits tries one tile, completable tries the orders of the
 * rest, and holds checks each full grid. Cells count from 1, and at turns them into indices.
 */
#include "games/sudoku/puzzle.h"

#include "app/profiles.h"

#include <algorithm>

namespace cm::sudoku {

namespace {

constexpr int kAddBoundPerLevel = 5;
constexpr int kMulBoundPerLevel = 3;
constexpr int kSeparation = 2;

size_t at(int cell) { return static_cast<size_t>(cell - 1); }

// The six equations x op y = z of the grid: three rows left to right, three
// columns top to bottom.
constexpr std::array<std::array<int, 3>, 6> kLines = {
    {{1, 3, 5}, {11, 13, 15}, {21, 23, 25}, {1, 11, 21}, {3, 13, 23}, {5, 15, 25}}};

}  // namespace

const char* opText(Op op) { return op == Op::Add ? "+" : "x"; }

long apply(Op op, long x, long y) { return op == Op::Add ? x + y : x * y; }

// The order matters, as each test sees the earlier moves: 1, 1, 1, 1 becomes 1, 5, 3, 3. A number
// can end up to 4 above the drawn bound.
Numbers separate(Numbers n) {
  if (n.a == n.c) n.c += kSeparation;
  if (n.a == n.b) n.b += kSeparation;
  if (n.b == n.c) n.b += kSeparation;
  if (n.a == n.d) n.d += kSeparation;
  return n;
}

Puzzle buildPuzzle(Op op, Numbers n) {
  Puzzle p;
  p.op = op;
  p.n = n;
  // Rows 1 and 3 and columns 1 and 3 are equations; row 5 and column 5 close them.
  const long ab = apply(op, n.a, n.b), cd = apply(op, n.c, n.d);
  const long ac = apply(op, n.a, n.c), bd = apply(op, n.b, n.d);
  // One corner value closes both row 5 and column 5 because either operator commutes and
  // associates: 1, 5, 3, 3 added give 6 + 6 and 4 + 8, both 12.
  const std::array<long, 9> numbers = {n.a, n.b, ab, n.c, n.d, cd, ac, bd, apply(op, ac, bd)};
  p.kind.fill(CellKind::Operator);
  for (int cell : {7, 9, 17, 19}) p.kind[at(cell)] = CellKind::Dark;
  for (int cell : {4, 14, 24, 16, 18, 20}) p.kind[at(cell)] = CellKind::Equals;
  for (size_t i = 0; i < kNumberCells.size(); ++i) {
    p.kind[at(kNumberCells[i])] = CellKind::Number;
    p.value[at(kNumberCells[i])] = numbers[i];
  }
  return p;
}

Puzzle drawPuzzle(int nivel, const Random& random) {
  int bound = random(kAddBoundPerLevel * nivel);
  const Op op = eitherKind(SumKind::Addition, SumKind::Product, [&] { return random(2); }) == SumKind::Addition
                    ? Op::Add
                    : Op::Mul;
  // The addition bound drawn above is dropped here, but its draw has still used up a random
  // number.
  if (op == Op::Mul) bound = random(kMulBoundPerLevel * nivel);
  Numbers n;
  n.a = random(bound);
  n.b = random(bound);
  n.c = random(bound);
  n.d = random(bound);
  Puzzle p = buildPuzzle(op, separate(n));
  p.bound = bound;
  return p;
}

std::string cellText(const Puzzle& p, int cell) {
  if (cell < 1 || cell > 25) return "";
  switch (p.kind[at(cell)]) {
    case CellKind::Number: return std::to_string(p.value[at(cell)]);
    case CellKind::Operator: return opText(p.op);
    case CellKind::Equals: return "=";
    case CellKind::Dark: return "";
  }
  return "";
}

bool equationsHold(const Puzzle& p) {
  Filling f;
  for (int cell : kNumberCells) f[at(cell)] = p.value[at(cell)];
  return holds(p.op, f);
}

Filling startFilling(const Puzzle& p, const std::vector<int>& hidden) {
  Filling f;
  for (int cell : kNumberCells) f[at(cell)] = p.value[at(cell)];
  for (int cell : hidden)
    if (cell >= 1 && cell <= 25) f[at(cell)].reset();
  return f;
}

bool holds(Op op, const Filling& f) {
  for (int cell : kNumberCells)
    if (!f[at(cell)]) return false;
  // Reads the optionals unchecked, so the loop above must come first.
  auto v = [&](int cell) { return *f[at(cell)]; };
  return std::all_of(kLines.begin(), kLines.end(),
                     [&](const auto& l) { return apply(op, v(l[0]), v(l[1])) == v(l[2]); });
}

bool completable(Op op, const Filling& f, std::vector<long> tiles) {
  std::vector<int> waiting;
  for (int cell : kNumberCells)
    if (!f[at(cell)]) waiting.push_back(cell);
  if (waiting.size() != tiles.size()) return false;
  // At most four tiles: every order of them is tried (24 at most).
  std::sort(tiles.begin(), tiles.end());
  Filling full = f;
  // Permutations only run upwards, hence the sort: from 6, 2 the order 2, 6 would never be tried.
  // With no tiles left the body still runs once and judges the grid as it stands.
  do {
    for (size_t k = 0; k < waiting.size(); ++k) full[at(waiting[k])] = tiles[k];
    if (holds(op, full)) return true;
  } while (std::next_permutation(tiles.begin(), tiles.end()));
  return false;
}

bool fits(Op op, Filling f, int cell, long tile, const std::vector<long>& others) {
  // Operator, equals and dark cells are empty in a filling too, so the emptiness test below would
  // let them through.
  if (cell < 1 || cell > 25 || std::find(kNumberCells.begin(), kNumberCells.end(), cell) == kNumberCells.end())
    return false;
  if (f[at(cell)]) return false;
  f[at(cell)] = tile;
  return completable(op, f, others);
}

}  // namespace cm::sudoku
