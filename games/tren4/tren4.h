#pragma once
// The train (game 1, scene "tren4"). A train of four wagons rolls in from the
// left, each wagon showing a sum such as "3+4", with an animal riding in the
// locomotive's cab. One number after another appears in the ring at the
// bottom; the child drags it onto the wagon whose sum it equals. When all four
// are placed the train puffs away to the right, the game is won and, seven
// seconds later, a new train comes with larger numbers.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "kit/characters.h"
#include "kit/game_frame.h"
#include "kit/humo.h"

namespace cm {

class Tren4Scene : public GameScene {
 public:
  Tren4Scene();

  // Run state, for tests.
  int range() const { return range_; }
  const std::vector<int>& pool() const { return v_.pool; }
  int asked() const { return v_.placed; }  // numbers asked so far in this turn (5: the train left)

 protected:
  void resetVisit() override { v_ = {}; }
  void startRun() override;
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& scenery) override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Slot {
    eng::GroupPtr group;
    std::shared_ptr<eng::Text> sum;
    int value = 0;
  };

  void buildTrain(eng::Group& train);
  void frameStep(double frameMs);
  // Asks the next number, or sends the train away after the fourth.
  void nuevacosa();
  void leave();
  void placeItem();

  // Run state: set at the first entry of the run, kept for the whole run.
  int range_ = 0;
  std::vector<int> order_{1, 2, 3, 4};  // the order the wagons are asked in, shuffled each turn
  CharacterSet chars_;
  TrailEmitter smoke_;

  // Visit and turn state.
  struct Visit {
    std::vector<int> pool;
    int placed = 0;
    long frames = 0;
    eng::GroupPtr train, smokeLayer, iconos;
    std::shared_ptr<eng::Image> loco;
    std::vector<eng::NodePtr> spinners;  // the eleven wheels and the sprocket
    std::array<Slot, 4> slots;
    // The number being asked.
    eng::GroupPtr item;
    int itemSlot = 0;       // 0..3
    eng::Vec2 itemStart{};  // where it waits in the ring, and comes back to after a miss
  };
  Visit v_;
};

}  // namespace cm
