#pragma once
// Planes (game 4, scene "aviones"). Seen from above, three propeller planes fly
// over green fields while clouds carrying calculations drift down the screen.
// The child steers the largest plane left and right with a finger; flying its
// nose into a cloud whose result is the target in the badge lights a star and
// lifts the plane, a wrong cloud flashes with lightning and puts a star out.
// The two other planes are flown by the game and chase the right clouds too.
// Twelve stars win the turn; the next turn has a larger target.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/sequence.h"
#include "engine/display/shapes.h"
#include "kit/badge.h"
#include "kit/calc_text.h"
#include "kit/game_frame.h"
#include "kit/pieces.h"

namespace cm {

class AvionesScene : public GameScene {
 public:
  AvionesScene();

  // For tests: the run's target (0 before the first entry), the turn's score,
  // and a plane's hits (k = 1..3).
  int target() const { return target_; }
  int score() const { return v_.score; }
  int aciertos(int k) const { return v_.planes[static_cast<size_t>(k - 1)].aciertos; }

 protected:
  void resetVisit() override { v_ = {}; }
  void startRun() override;
  void buildBackdrop(eng::Group& backdrop) override;
  void buildFixed(eng::Group& view) override;
  void newTurn() override;
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Plane {
    eng::GroupPtr group;
    std::array<std::shared_ptr<eng::Image>, 3> pictures;  // left, right, straight
    int aciertos = 0;
  };
  // What the game knows of each number cloud, in the order they came.
  struct CloudInfo {
    std::weak_ptr<eng::Group> node;
    int tipo = 0;
    bool tocado = false;
    Calc calc;
    eng::AnimHandle fall;
  };
  // The height of the child's plane, set by the game (the finger moves it sideways only).
  struct Climb {
    float from = 0, to = 0;
    double start = 0;
  };

  void buildPlane(int k, float x);
  void show(Plane& p, int heading);
  void nuevoturno();
  void nuevacosa();
  void pilotoAutomatico(int k);
  void steerGamePlanes();
  void frameStep();
  void hit(int k, const eng::GroupPtr& cloud);
  void climbTo(float y);
  void goal();
  void makePlayerDraggable();
  // The far clouds drifting down, and the flowers and trees moving down.
  void buildScenery();

  // Run state: the target grows at every turn; the cloud column moves on.
  int target_ = 0;
  float column_ = 0;

  // Visit state.
  struct Visit {
    eng::GroupPtr scenery, farClouds, glow, clouds;
    std::optional<TargetBadge> badge;
    std::array<Plane, 3> planes;
    std::vector<CloudInfo> cloudInfo;
    SpawnTimer cloudTimer;
    int score = 0;
    Climb climb;
    double lastMove = 0;
    float lastX = 0;
  };
  Visit v_;
};

}  // namespace cm
