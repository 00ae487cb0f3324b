#pragma once
// Boats (game 9, scene "barcas"). Three boats, each with an animal passenger
// and a number painted on its cabin, sail in on a river drawn in layers. One
// after another, three sums or differences appear in a white disc in the
// bottom-right corner; the child drags each one to the boat whose number is
// its value. A right drop leaves the calculation, with "=" added, above the
// boat's number and the passenger cheers; a wrong drop sends it back to the
// disc and the passenger of the right boat shakes its head. Serving all three
// boats wins, and seven seconds later three new boats sail in.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "kit/calc_text.h"
#include "kit/characters.h"
#include "kit/game_frame.h"

namespace cm {

class BarcasScene : public GameScene {
 public:
  BarcasScene();

  // For tests: the number count of the last turn (0 before the first entry)
  // and the passengers, character i riding boat i.
  int numberCount() const { return count_; }
  const CharacterSet& passengers() const { return characters_; }

 protected:
  void resetVisit() override { v_ = {}; }
  void startRun() override;
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& scenery) override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Boat {
    eng::GroupPtr group;
    std::shared_ptr<eng::Node> passenger, front;
    int number = 0;
  };

  void buildRiver(eng::Group& field, int strip);
  void buildBoat(int i, const std::string& passenger);
  void buildFish(eng::Group& field, int k);
  // The next calculation, or the win when all three boats are served.
  void nuevacosa();
  void placed(eng::Node& item, int boat);
  void missed(int boat);
  // Tells the progress journal how a drop went.
  void reportAnswer(bool right, const Calc& calc);
  eng::Vec2 discCentre() const;

  // Run state: set when the app first enters the game, kept for the whole run.
  int count_ = 0;
  CharacterSet characters_;
  std::array<int, 3> order_{1, 2, 3};  // the order the boats are served in, shuffled each turn

  // Visit state.
  struct Visit {
    std::shared_ptr<eng::Circle> disc;
    std::shared_ptr<eng::Group> iconos;
    std::array<Boat, 3> boats;
    int served = 0;
    std::weak_ptr<eng::Node> item;  // the calculation on offer
    int itemBoat = 0;
  };
  Visit v_;
};

}  // namespace cm
