#pragma once
// Balloons (game 5, scene "globos"). Three hot-air balloons float down into a
// sky of drifting clouds; each shows a number and carries an animal in its
// basket. A sum appears in the ring at the bottom and the child drags it onto
// the balloon whose number it makes; there it stays as "a+b=". When the three
// are done the game is won, and seven seconds later three new balloons come
// with larger numbers.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "games/globos/globos_logic.h"
#include "kit/characters.h"
#include "kit/game_frame.h"

namespace cm {

class GlobosScene : public GameScene {
 public:
  GlobosScene();

  // Run state, for tests: the range R of the last turn drawn (0 before the first).
  int range() const { return range_; }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& scenery) override;
  void startRun() override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Balloon {
    eng::GroupPtr node;
    int number = 0;
  };

  void nuevoturno();
  void buildScenery(eng::Group& field);
  void buildBalloons(eng::Group& field);
  void nuevacosa();
  void offerSum(int balloon);
  void rightDrop(eng::Node& item, int balloon);
  void wrongDrop(eng::Node& item, int balloon);
  void win();

  // Run state: set when the app first enters the game, kept for the whole run.
  int range_ = 0;
  CharacterSet riders_;

  // Visit state.
  struct Visit {
    std::shared_ptr<eng::Node> ring;
    std::shared_ptr<eng::Group> iconos;
    std::array<Balloon, 3> balloons;
    std::vector<int> pool;
    std::vector<int> order{1, 2, 3};  // the asking order of the balloons
    int asked = 0;                    // sums offered this turn; 4 once the turn is over
    std::weak_ptr<eng::Node> item;    // the sum on offer
    int itemBalloon = 0;
  };
  Visit v_;
};

}  // namespace cm
