#pragma once
// Fishing boat (game 3, scene "barco"). A beaver fishes from a small
// steamboat; the target number stands in the badge in the top-left corner.
// Fish swim slowly across the water, each carrying a sum or a difference. A
// tap in the water casts the line there: a fish close to the hook when it
// lands is caught. A fish whose value is the target lights a star; a wrong one
// shows its value, sinks away and puts a star out. Nine stars win the turn,
// and eight seconds later the next turn has a larger target.
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/shapes.h"
#include "kit/badge.h"
#include "kit/calc_text.h"
#include "kit/game_frame.h"
#include "kit/pieces.h"
#include "kit/scenery.h"

namespace cm {

class BarcoScene : public GameScene {
 public:
  BarcoScene();

  // For tests: the target of the current turn (4 before the first), the score
  // of the turn and whether the hook is between a cast and its return.
  int target() const { return target_; }
  int score() const { return v_.score; }
  bool hookBusy() const { return v_.busy; }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& view) override;
  void newTurn() override { nuevaPartida(); }
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Fish {
    std::weak_ptr<eng::Group> node;
    std::weak_ptr<eng::Text> text;
    Calc calc;
    int value = 0;
    bool leftwards = false;
    bool caught = false;
  };
  // A fish's planned swim across: from x at startMs, v units a millisecond,
  // for ms; on depth lane `lane`. Kept to its end even when the fish is
  // caught, so the lanes of later fish never depend on the child's catches.
  struct Crossing {
    float from = 0, v = 0;
    double startMs = 0, ms = 0;
    int lane = 0;
  };

  void nuevaPartida();
  void startEndlessMotions();
  void swayHook();
  void NuevoPEZ();
  void frameStep();
  bool onWaterTouch(const eng::TouchEvent& e);
  void cast(float x, float y);
  void checkCatch(float x, float y);
  void hookDrifts();
  void caught(Fish& fish);
  void salpicadura(float x);
  void puff();
  void actualizaMarcador(bool bounce);
  void goal();
  void win();
  eng::Vec2 rodEnd() const;
  eng::Vec2 rodTip() const;
  void bendRod(float segmentsTo, float rodTo);

  // Run state: the target grows from turn to turn for the whole run.
  int target_;

  // Visit state.
  struct Visit {
    std::shared_ptr<eng::Rect> water;
    std::shared_ptr<eng::Image> ola2, fondo, chimney, eyelids, hook;
    std::shared_ptr<eng::Group> boat, rod, smoke, splashes, bursts;
    std::vector<std::shared_ptr<eng::Image>> segments;  // rod segments 2..5
    WrapPair crests, clearWater;
    std::shared_ptr<eng::Line> line;
    std::unique_ptr<TargetBadge> badge;
    std::shared_ptr<eng::Group> fishGroup;
    std::vector<Fish> fish;
    std::vector<Crossing> crossings;
    std::weak_ptr<eng::Group> onHook;
    eng::Vec2 hangFrom;
    double hangStart = 0;
    SpawnTimer fishTimer;
    bool busy = false;
    bool motions = false;
    std::optional<float> lastTapX;
    int score = 0;
  };
  Visit v_;
};

}  // namespace cm
