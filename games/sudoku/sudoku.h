#pragma once
// Sudoku (game 8, scene "sudoku"): a 5 x 5 cross-number puzzle. Two rows and two
// columns of small equations share one operator, addition or multiplication;
// four of the nine numbers are missing and wait as tiles under the grid. The
// child drags each tile onto a hidden cell where it lets the grid be completed
// (its own cell, or any other that makes every row and column hold with the
// tiles left); when all four are placed the puzzle is won, and seven seconds
// later a new one follows.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "games/sudoku/puzzle.h"
#include "kit/game_frame.h"

namespace cm {

class SudokuScene : public GameScene {
 public:
  SudokuScene();

  // Visit state, for tests.
  const sudoku::Puzzle& puzzle() const { return puzzle_; }
  int placedCount() const { return v_.placed; }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void newTurn() override;
  ShowMove showMove() override;

 private:
  struct Cell {
    eng::GroupPtr node;
    std::string cifra;     // what the cell holds: a number, the operator, "=" or ""
    bool ocupada = false;  // a tile has been placed on it
    bool hidden = false;
  };
  struct Tile {
    eng::GroupPtr node;
    std::shared_ptr<eng::Text> label;
    std::string cifra;
    long value = 0;
    float homeX = 0, homeY = 0;
    bool appeared = false;
    bool placed = false;
  };

  void buildCell(eng::Group& field, int cell);
  void buildTile(eng::Group& field, size_t i, int cell);
  void appeared(size_t i);
  void grabbed(size_t i, eng::Node& n);
  int fittingCell(size_t i, const eng::Node& n) const;
  void place(size_t i, int cell);
  void sparkleRing(float x, float y);
  // What the puzzle practises, for the progress journal.
  SumKind kind() const { return puzzle_.op == sudoku::Op::Add ? SumKind::Addition : SumKind::Product; }

  // The turn's puzzle (drawn at each turn).
  sudoku::Puzzle puzzle_;

  // Visit state: the turn's grid and tiles.
  struct Visit {
    std::array<Cell, 25> cells;
    sudoku::Filling filling;  // the numbers shown and the tiles placed so far
    std::vector<Tile> tiles;
    int placed = 0;
  };
  Visit v_;
};

}  // namespace cm
