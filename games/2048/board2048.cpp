/*
 * Holds the rules of the 2048 grid: sliding and merging tiles, adding new ones, telling when no
 * move is left, and choosing tile colours. Cells store the tile numbers themselves, with 0 for
 * empty, and are addressed from 1 by row and column. A move changes the board in place and returns
 * the slides, merges and points gained; it adds no tile, so the caller spawns one afterwards.
 * Spawning and the check for a possible move both rest on which cells are empty.
 */
#include "games/2048/board2048.h"

#include "engine/core/random.h"

namespace cm::g2048 {

const char* dirName(Dir d) {
  switch (d) {
    case Dir::Left: return "left";
    case Dir::Right: return "right";
    case Dir::Up: return "up";
    case Dir::Down: return "down";
  }
  return "?";
}

// Halves the number down to 1 and counts the steps: 8 gives 3. Anything that is not a power of two
// from 2 up gives 0, as 12 does on reaching 3.
int levelOf(int number) {
  if (number < 2) return 0;
  int level = 0;
  while (number > 1) {
    if (number % 2 != 0) return 0;
    number /= 2;
    ++level;
  }
  return level;
}

Board Board::fromRows(const std::array<std::array<int, kSize>, kSize>& rows) {
  Board b;
  // Numbers that cannot be tiles, such as 3 or -2, become empty cells.
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c) b.cells_[r][c] = levelOf(rows[r][c]) > 0 ? rows[r][c] : 0;
  return b;
}

namespace {

// The i-th cell (0-based) of line k (0-based) when walking from the edge
// the tiles move towards.
Cell lineCell(Dir d, int k, int i) {
  switch (d) {
    case Dir::Left: return {k + 1, i + 1};
    case Dir::Right: return {k + 1, kSize - i};
    case Dir::Up: return {i + 1, k + 1};
    case Dir::Down: return {kSize - i, k + 1};
  }
  return {1, 1};
}

}  // namespace

MoveResult Board::move(Dir d) {
  MoveResult out;
  for (int k = 0; k < kSize; ++k) {
    // Cells free so far between the edge and the current tile, counting those vacated by merges; a
    // tile that cannot merge lands this many steps nearer the edge.
    int gap = 0;
    // Cells of this line that took part in a merge in this move.
    std::array<bool, kSize> upgraded{};
    for (int i = 0; i < kSize; ++i) {
      const Cell here = lineCell(d, k, i);
      const int number = at(here);
      if (number == 0) {
        ++gap;
        continue;
      }
      // The nearest tile ahead, looking from this cell towards the edge; the
      // line already shows where its earlier tiles went in this move.
      int ahead = -1;
      for (int j = i - 1; j >= 0; --j)
        if (!empty(lineCell(d, k, j))) {
          ahead = j;
          break;
        }
      // A merged tile cannot merge again in the same move: 2 2 4 pushed left gives 4 4, not 8, and
      // 2 2 2 2 gives 4 4.
      if (ahead >= 0 && at(lineCell(d, k, ahead)) == number && !upgraded[ahead]) {
        const Cell into = lineCell(d, k, ahead);
        upgraded[ahead] = true;
        set(here, 0);
        set(into, number * 2);
        ++gap;
        out.changed = true;
        out.gained += number * 2;
        if (number * 2 == kWinNumber) out.madeWin = true;
        out.moves.push_back({here, into, true});
        out.doublings.push_back({into, number * 2});
      } else if (gap > 0) {
        const Cell to = lineCell(d, k, i - gap);
        set(here, 0);
        set(to, number);
        out.changed = true;
        out.moves.push_back({here, to, false});
      }
    }
  }
  return out;
}

std::vector<Cell> Board::emptyCells() const {
  std::vector<Cell> out;
  for (int r = 1; r <= kSize; ++r)
    for (int c = 1; c <= kSize; ++c)
      if (empty({r, c})) out.push_back({r, c});
  return out;
}

// The pick counts from 1 in the row-by-row order of emptyCells; one out of range leaves the board
// unchanged.
std::optional<Spawn> Board::spawnAt(int pick, int roll) {
  std::vector<Cell> free = emptyCells();
  if (pick < 1 || pick > static_cast<int>(free.size())) return std::nullopt;
  Spawn s{free[pick - 1], roll < 9 ? 2 : 4};
  set(s.at, s.number);
  return s;
}

std::optional<Spawn> Board::spawnRandom() {
  const int n = static_cast<int>(emptyCells().size());
  if (n == 0) return std::nullopt;
  // Drawn in its own statement because C++ leaves the order of evaluating arguments open, and the
  // cell must be drawn before the number.
  const int pick = eng::random(n);
  return spawnAt(pick, eng::random(10));
}

bool Board::canMove() const {
  for (int r = 1; r <= kSize; ++r)
    for (int c = 1; c <= kSize; ++c) {
      const int n = at({r, c});
      if (n == 0) return true;
      // Looking right and down is enough, since each neighbouring pair is met from its left or
      // upper cell.
      if (c < kSize && at({r, c + 1}) == n) return true;
      if (r < kSize && at({r + 1, c}) == n) return true;
    }
  return false;
}

int Board::tileCount() const { return kSize * kSize - static_cast<int>(emptyCells().size()); }

int Board::highest() const {
  int h = 0;
  for (const auto& row : cells_)
    for (int n : row) h = n > h ? n : h;
  return h;
}

std::string Board::str() const {
  std::string s;
  for (int r = 0; r < kSize; ++r) {
    if (r) s += " / ";
    for (int c = 0; c < kSize; ++c) {
      if (c) s += ' ';
      s += cells_[r][c] ? std::to_string(cells_[r][c]) : "_";
    }
  }
  return s;
}

TileColours coloursOf(int level) {
  static constexpr TileColours kLevels[] = {
      // The classic pale squares with a dark number; from 8 on, the squares
      // deep enough that white numbers read on them at 4.5:1.
      {{238, 228, 218}, kDarkText},   // 2
      {{237, 224, 200}, kDarkText},   // 4
      {{177, 91, 17}, kWhiteText},    // 8
      {{196, 72, 13}, kWhiteText},    // 16
      {{214, 48, 12}, kWhiteText},    // 32
      {{180, 30, 20}, kWhiteText},    // 64
      {{139, 110, 18}, kWhiteText},   // 128
      {{135, 104, 10}, kWhiteText},   // 256
      {{128, 98, 8}, kWhiteText},     // 512
      {{122, 92, 6}, kWhiteText},     // 1024
      {{122, 92, 6}, kWhiteText},     // 2048
      // Beyond 2048: deep colours that keep white numbers readable.
      {{124, 77, 191}, kWhiteText},   // 4096
      {{36, 120, 176}, kWhiteText},   // 8192
      {{190, 60, 70}, kWhiteText},    // 16384
      {{72, 64, 150}, kWhiteText},    // 32768
      {{60, 58, 50}, kWhiteText},     // 65536 and above
  };
  constexpr int n = static_cast<int>(sizeof kLevels / sizeof kLevels[0]);
  // Level 1 is the number 2, at index 0; levels outside the table take its nearest end, so 17 is
  // coloured like 16.
  if (level < 1) level = 1;
  if (level > n) level = n;
  return kLevels[level - 1];
}

}  // namespace cm::g2048
