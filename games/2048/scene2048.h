#pragma once
// 2048 (game 12, scene "2048"): the sliding-tile puzzle on a 4 × 4 board. A
// swipe slides every tile as far as it goes; two equal tiles that meet merge
// into their double, which adds to the score. Every swipe that changes the
// board brings a new 2 or 4. Making 2048 shows a "You Win!" panel; a board
// with no move left offers a new one. The best score is kept in
// "Tabla2048.json". No turns, no music, nothing recorded.
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "games/2048/board2048.h"
#include "games/2048/tabla2048.h"
#include "games/2048/display_kit.h"
#include "kit/game_frame.h"

namespace cm {

// The game's words in one language.
struct Texts2048 {
  const char* score;     // the score panel's labels, in capitals
  const char* record;
  const char* win;       // the win panel
  const char* winScore;
  const char* touch;
  const char* noMoves;   // the panel of a board without a move
  const char* newBoard;  // its button
};
// The words for a language index (English out of 1..7).
const Texts2048& texts2048(int languageIndex);

class Scene2048 : public GameScene {
 public:
  Scene2048();

  // For tests: the board, the score, the best score and the won flag.
  const g2048::Board& board() const { return v_.game.board; }
  std::int64_t score() const { return v_.game.score; }
  std::int64_t best() const { return best_.best(); }
  bool won() const { return v_.game.won; }
  int moves() const { return v_.game.moves; }  // swipes that changed the board in this visit
  const g2048::BestScore& bestScore() const { return best_; }
  // For tests: lays out a prepared board in place of the current tiles.
  void setBoard(const g2048::Board& b);
  // Clears the saved best score, and the one this run holds once the game has
  // been entered (a reset of the progress).
  static void clearBestScore();
  // Another child was chosen: the live scene loads that child's best score.
  static void reloadBestScore();
  // The move a swipe in that direction makes; false when nothing changed.
  bool swipe(g2048::Dir d);

 protected:
  void resetVisit() override;
  void buildBackdrop(eng::Group& view) override;
  void buildFixed(eng::Group& view) override;
  void onShowWill() override;
  // The game has no turns (the board is dealt when the scene is created): it is in play from its show on.
  void newTurn() override { inPlay = true; }
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Tile {
    eng::GroupPtr node;
    std::shared_ptr<eng::RoundedRect> square;
    dk::BoldText label;
    int number = 2;               // the board's number, ahead of the drawing while a doubling waits
    bool moving = false;          // its slide runs
    bool toUpgrade = false;       // a doubling waits for the slide to end
    eng::TweenHandle slide;
  };
  using TilePtr = std::shared_ptr<Tile>;

  void buildScorePanel(eng::Group& view);
  void buildInfo(eng::Group& view);
  void buildWinPanel();
  void buildNoMovesPanel();
  bool onSwipe(const eng::TouchEvent& e);
  void afterMove(const g2048::MoveResult& r);
  TilePtr makeTile(g2048::Cell at, int number);
  void spawnTile();
  void showDoubling(const TilePtr& t);
  void paint(Tile& t);
  void showScore();
  void showWinPanel();
  void hideWinPanel();
  void showNoMovesPanel();
  void newBoard();
  void clearTiles();
  TilePtr& tileAt(g2048::Cell c) { return v_.tiles[c.row - 1][c.col - 1]; }

  // Run state: the best score, loaded when the game is first entered.
  g2048::BestScore best_;

  // Visit state.
  struct TouchState {
    float x = 0, y = 0;
    bool moved = false;
  };
  // The game in play: it outlives a new layout of the screen.
  struct Game {
    g2048::Board board;
    std::int64_t score = 0;
    bool won = false;
    int moves = 0;
  };
  struct Visit {
    Game game;
    std::array<std::array<TilePtr, 4>, 4> tiles{};
    std::map<int, TouchState> touches;
    std::shared_ptr<eng::Rect> fondo;
    eng::GroupPtr boardGroup, winPanel, noMoves, info;
    dk::BoldText scoreText, bestText;
    std::shared_ptr<eng::Text> winScore;
  };
  Visit v_;
};

}  // namespace cm
