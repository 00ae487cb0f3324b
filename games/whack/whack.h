#pragma once
// Whack (game 2, scene "whack"). Eight rabbit holes in three rows on a meadow;
// the target number stands in the badge in the top-left corner. Rabbits pop
// out one after another and leave a sign with a little calculation in their
// hole. The child taps the signs whose result is the target: a right tap
// lights a star, a wrong one puts one out. Nine stars win the level, and the
// next level has a larger target. After the seventh level won in the run the
// game goes back to the main menu by itself.
#include <array>
#include <memory>
#include <optional>

#include "engine/display/shapes.h"
#include "games/whack/whack_rules.h"
#include "kit/calc_text.h"
#include "kit/badge.h"
#include "kit/game_frame.h"
#include "kit/pieces.h"

namespace cm {

class WhackScene : public GameScene {
 public:
  WhackScene();

  // Run state and the level, for tests.
  int target() const { return target_; }
  int levelsWon() const;
  int score() const { return v_.score; }
  bool goalReached() const { return v_.metaAlcanzada; }
  bool popPending() const { return v_.pops.running(); }
  // The sign of hole h (1..8): its value and whether it can be tapped.
  int resultado(int h) const { return v_.signs[static_cast<size_t>(h - 1)].resultado; }
  bool touchable(int h) const { return v_.signs[static_cast<size_t>(h - 1)].touchable; }
  int signsUp() const;

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& scenery) override;
  void onShowWill() override;
  // A level: a new target, nine stars to light.
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Sign {
    eng::GroupPtr group;
    std::shared_ptr<eng::Image> board;
    std::shared_ptr<eng::Text> text;
    int resultado = 0;
    Calc calc;  // the calculation it shows
    bool touchable = false;
  };
  struct Figure {
    eng::GroupPtr group;
    std::array<std::shared_ptr<eng::Sprite>, 2> rabbits;
    int pops = 0;  // counts its rabbit's rises and taps, so that a late fold leaves a newer rise alone
  };

  // A rabbit rises with a sign; returns the wait until the next one (negative: none).
  double saleConejo();
  void duck(size_t i);  // figure i (0-based) ducks if its rabbit is up
  void setSignText(Sign& s, const std::string& text);
  bool tapSign(int hole);
  void sparks(float x, float y);
  void actualizaMarcador(bool bounce);
  void levelWon();
  void moveButterflies(double nowMs);

  // Run state: set when the app first enters the game, kept for the whole run.
  int target_;
  double phase_;
  double timeOrigin_;

  // Visit and level state.
  struct Visit {
    int score = 0;
    bool metaAlcanzada = false;
    SpawnTimer pops;  // the rabbits' rises
    std::array<Sign, whack::kHoles> signs;
    std::array<Figure, whack::kHoles> figures;
    std::array<std::shared_ptr<eng::Sprite>, 3> butterflies;
    std::optional<TargetBadge> badge;
  };
  Visit v_;
};

}  // namespace cm
