#pragma once
// Bubbles (game 11, scene "bubbles"). Result bubbles sit in a tray along the
// bottom; above them float twice as many addend bubbles, pairs that add up to
// the results, around an ellipse. The child drags one addend onto another: if
// the sum may still lead to the results, the two merge into a bubble of their
// sum; an addend equal to a result flies into it and both burst. Matching
// every result wins the turn, and a slightly larger turn follows. Bubbles are
// round bodies of the scene's own physics world, without gravity; a dragged
// one is pulled by a touch joint.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/sequence.h"
#include "engine/display/shapes.h"
#include "engine/physics/physics.h"
#include "engine/ui/button.h"
#include "kit/drag.h"
#include "kit/game_frame.h"

namespace cm {

class BubblesScene : public GameScene {
 public:
  BubblesScene();

  // Run state, for tests.
  double resultsCount() const { return resultsCount_; }
  int range() const { return range_; }
  int colourStep() const { return colourStep_; }
  float baseSize() const { return base_; }
  bool inputEnabled() const { return v_.inputEnabled; }
  // True while the board has no allowed move (the refresh button pulses).
  bool stuck() const { return v_.stuck; }
  const eng::PhysicsWorld& world() const { return world_; }
  // For tests: the next turn deals these results instead of drawn ones, each
  // split into the given part and the rest.
  void dealNext(std::vector<std::pair<int, int>> resultsAndParts) { nextDeal_ = std::move(resultsAndParts); }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& scenery) override;
  void onEnter() override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;
  void quietWin() override;

 private:
  struct Bubble {
    int number = 0;
    int valor = 0;  // -1000 while it takes part in a combination or a match
    bool result = false;
    eng::Vec2 home{};
    std::weak_ptr<eng::Group> node;
  };

  eng::GroupPtr makeBubble(int n, bool result, float fit = 1);
  void makeResults();
  void makeAddends();
  void settleAddends();
  void makeDraggable(const eng::GroupPtr& node);
  void dragBegan(eng::Node& n);
  void dragEnded(eng::Node& n);
  void combine(const eng::NodePtr& first, const eng::NodePtr& second);
  void matchCheck();
  void turnWon();
  void checkStuck();
  void armRedeal();
  // Any touch on the scene: a board without a move waits anew before it is dealt again.
  void touched();
  void onContact(const eng::ContactEvent& ev);
  Bubble* info(const eng::Node* n);
  void forget(const eng::Node* n);
  std::vector<eng::GroupPtr> inOrder(const eng::GroupPtr& group, bool results);
  void playQuiet(const std::string& name);

  // Run state: kept while the app runs, across visits.
  double resultsCount_ = 1.5;
  int range_ = 1;
  int colourStep_ = 0;
  float base_ = 0;
  eng::PhysicsWorld world_;

  std::vector<std::pair<int, int>> nextDeal_;

  // Visit state.
  struct Visit {
    bool inputEnabled = false;
    std::shared_ptr<eng::Rect> tint;
    eng::GroupPtr effects, results, addends;
    std::shared_ptr<eng::ImageButton> refresh;
    std::weak_ptr<eng::Node> pairA, pairB;
    // The bubble a finger holds: one at a time.
    std::shared_ptr<DragLock> drag = std::make_shared<DragLock>();
    std::unordered_map<const eng::Node*, Bubble> bubbles;
    std::vector<int> resultNumbers, addendNumbers;
    // A board without an allowed move: the refresh button's pulse and the timer
    // that deals the turn anew once nobody has touched the screen for a while.
    bool stuck = false;
    eng::AnimHandle hint;
    eng::TimerHandle redeal;
    eng::ContactListenerHandle contacts;
  };
  Visit v_;
};

}  // namespace cm
