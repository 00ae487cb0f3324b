#pragma once
// Equations (game 7, scene "ecuaciones"). Each turn shows an equation of five
// cells, number, operator, number, "=", number, with one of the three numbers
// hidden behind a placeholder. Three characters bring three answer discs; the
// child drags the disc with the missing number onto the placeholder. The stage
// changes at every turn between a pond, where three frogs hold the discs, and
// the sea floor, where three crabs walk in with them. Every solved equation is
// a win and is recorded; every fourth brings the level-complete overlay and a
// wider range of results, the others a short fireworks burst.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "games/ecuaciones/ecuaciones_logic.h"
#include "kit/characters.h"
#include "kit/game_frame.h"

namespace cm {

class EcuacionesScene : public GameScene {
 public:
  enum class Stage { Pond, Sea };

  EcuacionesScene();

  // For tests: the run state and the turn's characters.
  int resultCount() const { return count_; }
  const std::vector<int>& results() const { return results_; }
  int resultIndex() const { return index_; }
  int hiddenCell() const { return hidden_; }
  Stage stage() const { return stage_; }
  const ecuaciones::Equation& equation() const { return v_.equation; }
  const CharacterSet& characters() const { return characters_; }

 protected:
  void resetVisit() override { v_ = {}; }
  void startRun() override;
  void buildBackdrop(eng::Group&) override {}  // every picture belongs to the turn's stage
  void buildFixed(eng::Group& scenery) override;
  void onEnter() override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;
  void quietWin() override;

 private:
  struct Disc {
    eng::GroupPtr group;
    std::shared_ptr<eng::Image> circle;
    std::shared_ptr<eng::Text> number;
    int value = 0;
    bool correcta = false;
    bool arrived = false;
    float homeX = 0, homeY = 0;
  };

  void buildPond(eng::Group& plane);
  void buildSea(eng::Group& plane);
  void buildFish(eng::Group& plane, int i);
  void newEquation();
  void buildDiscs();
  void discArrived(int i);
  void placed(int i);
  void missed(int i);
  void win();
  // The kind of the equation and its largest number, for the journal.
  SumKind sumKind() const;
  int largest() const;
  // Grows the result count by 3 x nivel and rebuilds the shuffled list.
  void growResults();

  // Run state: set when the app first enters the game, kept for the whole run.
  int count_ = 0;
  std::vector<int> results_;
  int index_ = 0;
  int hidden_ = 3;
  Stage stage_ = Stage::Sea;  // switched at every turn: the run's first turn is on the pond
  CharacterSet characters_;

  // Visit state.
  struct Visit {
    ecuaciones::Equation equation;
    float cellsY = 0;
    std::shared_ptr<eng::Group> efectos;
    eng::GroupPtr placeholder;
    std::array<Disc, 3> discs;
    bool solved = false;
  };
  Visit v_;
};

}  // namespace cm
