#pragma once
// Even and odd (game 10, scene "parimpar"). A queue of number critters comes
// down the middle of the screen in perspective, tiny and dark far away, full
// size at the front. Beside it stand two to four targets: even numbers left of
// centre, odd numbers right. The child sorts the front critter with the left
// (even) or right (odd) arrow; a right answer flies it onto its target, a
// wrong one shows a warning and locks the arrows for a moment. Emptying the
// queue wins, and seven seconds later a longer queue comes.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kit/game_frame.h"

namespace cm {

// The labels under the arrows, {even, odd}, for language index 1..7
// (Spanish, English, French, Italian, Portuguese, Russian, German).
// Any other index gives the English ones.
const std::array<std::string, 2>& parImparLabels(int languageIndex);

class ParImparScene : public GameScene {
 public:
  ParImparScene();

  // Run state, for tests.
  int queueLength() const { return queueLength_; }
  double targetCounter() const { return targetCounter_; }
  int languageIndex() const { return lang_; }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& view) override;
  void newTurn() override;
  ShowMove showMove() override;

 private:
  struct Item {
    eng::GroupPtr node;                // shadow and picture
    std::shared_ptr<eng::Image> pic;   // the picture, grey-tinted by its distance
    int target = 1;                    // index into v_.targets, from 1
    int side = -1;                     // -1 even (left arrow), 1 odd (right arrow)
    int number = 0;                    // the number it shows
    float restY = 0;                   // where it stands (or is heading) in the queue
  };

  void buildArrow(eng::Group& view, int side);
  eng::GroupPtr makePicture(int number, std::shared_ptr<eng::Image>* pic = nullptr);
  void answer(int side);
  void rightAnswer(Item item);
  void wrongAnswer(const Item& front);

  // Run state: set when the app first enters the game, kept for the whole run.
  int lang_;
  int queueLength_;
  double targetCounter_;
  std::vector<int> pares_, impares_;
  std::array<int, 8> frutas_{};  // shuffled evens at 1, 3, 5, 7; shuffled odds at 2, 4, 6, 8

  // Visit state.
  struct Visit {
    bool inputEnabled = false;
    std::vector<std::weak_ptr<eng::Node>> arrows;  // dimmed while a wrong answer rests them
    std::vector<eng::GroupPtr> targets;
    std::vector<Item> queue;  // front item last
  };
  Visit v_;
};

}  // namespace cm
