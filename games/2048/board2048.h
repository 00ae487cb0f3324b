#pragma once
// The 2048 board as plain numbers: the slide-and-merge move, the score it
// makes, the spawn of a new tile and the test for a board with no move left.
// The scene animates what a move reports; nothing here knows of the display.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cm::g2048 {

inline constexpr int kSize = 4;
inline constexpr int kWinNumber = 2048;

enum class Dir { Left, Right, Up, Down };
const char* dirName(Dir d);

// A cell: row 1..4 from the top, column 1..4 from the left.
struct Cell {
  int row = 1, col = 1;
  bool operator==(const Cell&) const = default;
};

// One tile's part in a move. A tile that merges leaves the board at once
// (`merged`); the tile it merged into stays in `to` and is doubled.
struct TileMove {
  Cell from, to;
  bool merged = false;
};

// A tile made by a merge: the cell it stands in after the move and its number.
struct Doubling {
  Cell at;
  int number = 0;
};

struct MoveResult {
  bool changed = false;           // some tile slid or merged
  int gained = 0;                 // the sum of the numbers made by merges
  bool madeWin = false;           // a merge made a 2048 tile
  std::vector<TileMove> moves;    // tiles that slid or merged, in the order handled
  std::vector<Doubling> doublings;
};

struct Spawn {
  Cell at;
  int number = 2;
};

class Board {
 public:
  Board() = default;
  // Rows from the top, 0 for an empty cell. Numbers that are not powers of
  // two from 2 up are taken as empty.
  static Board fromRows(const std::array<std::array<int, kSize>, kSize>& rows);

  int at(Cell c) const { return cells_[c.row - 1][c.col - 1]; }
  void set(Cell c, int number) { cells_[c.row - 1][c.col - 1] = number; }
  bool empty(Cell c) const { return at(c) == 0; }
  void clear() { cells_ = {}; }

  // Slides every line towards the edge of d. Each line is walked from the
  // cell nearest that edge; a gap counter counts the cells freed before the
  // current tile (empty ones, and tiles that merged). A tile merges into the
  // nearest tile ahead of it when both hold the same number and neither has
  // merged in this move; otherwise it slides by the gap.
  MoveResult move(Dir d);

  // Empty cells row by row, each row from column 1 to 4.
  std::vector<Cell> emptyCells() const;
  // Puts a tile in the pick-th empty cell (1-based, in emptyCells() order):
  // a 2 when roll (1..10) is below 9, else a 4. Nothing on a full board or a
  // pick outside the list.
  std::optional<Spawn> spawnAt(int pick, int roll);
  // The same with the shared random generator: a cell uniformly among the
  // empty ones, a 2 with probability 8/10.
  std::optional<Spawn> spawnRandom();

  // Some swipe would change the board: an empty cell or two equal neighbours.
  bool canMove() const;
  int tileCount() const;
  int highest() const;
  // "2 4 _ _ / ..." for test messages.
  std::string str() const;

  bool operator==(const Board&) const = default;

 private:
  std::array<std::array<int, kSize>, kSize> cells_{};
};

// 1 for 2, 2 for 4, one more for each doubling; 0 for anything else.
int levelOf(int number);

// Colours of a tile, red, green and blue in 0..255.
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
struct TileColours {
  Rgb square, text;
};
// Levels 1 to 11 (2 to 2048): pale squares with dark numbers, then deep
// ones with white numbers; 4096 and above take colours of their own. Level 0 or below is
// taken as level 1.
TileColours coloursOf(int level);
inline constexpr Rgb kDarkText{102, 95, 87};
inline constexpr Rgb kWhiteText{255, 255, 255};

}  // namespace cm::g2048
