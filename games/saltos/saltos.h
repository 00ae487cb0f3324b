#pragma once
// Jumps (game 6, scene "saltos"): a hurdle race on three lanes. The child's
// fox runs against a koala and a rabbit; each hurdle shows a target on its
// sign and a sum or difference on each lane, and the three buttons at the
// bottom show the same calculations. Pressing one steers the fox onto that
// lane: on the lane that makes the target it jumps the hurdle and speeds up,
// on a wrong lane it brakes to a halt before the hurdle and waits. After the
// seventh jump the finish comes into view; crossing it wins, and nine seconds
// later the game returns to the main menu.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "games/saltos/saltos_logic.h"
#include "kit/characters.h"
#include "kit/game_frame.h"

namespace cm {

class SaltosScene : public GameScene {
 public:
  SaltosScene();

  // For tests.
  int rightLane() const { return rightLane_; }
  int target() const { return v_.turn.target; }
  int foxLane() const { return v_.runners[2].pos; }
  float foxSpeed() const { return v_.runners[2].vel; }
  int jumps() const { return v_.foxJumps; }
  bool finishPlaced() const { return v_.finishPlaced; }
  bool racing() const { return v_.racing; }
  const std::vector<int>& numbers() const { return v_.numbers; }

 protected:
  void resetVisit() override { v_ = {}; }
  void buildBackdrop(eng::Group& view) override;
  void buildFixed(eng::Group& view) override;
  void onEnter() override;
  void newTurn() override;  // the start of a race: the countdown
  void onLeave() override;
  ShowMove showMove() override;

 private:
  struct Runner {
    int id = 0;                  // 1 koala, 2 rabbit, 3 fox
    eng::GroupPtr node;          // placed on its lane; lane changes move it
    eng::GroupPtr hop;           // inside node: the jump lifts it (and carries the fox forward)
    int pos = 1;                 // lane, updated when a lane change ends
    float vel = saltos::kBaseSpeed;
    bool saltando = false;
    bool cambiandopos = false;
    bool esperando = true;
    bool standbyQueued = false;  // "standby" already waits behind the run
    float Oy = 0;
    float x() const { return node->x + hop->x; }
  };

  void countdown();
  void startRace();
  void nuevoturno();
  void frameStep();
  void rivalStep(Runner& r);
  void answer(int lane);
  void changeLane(Runner& r, int lane, double ms);
  void jump(Runner& r);
  void run(Runner& r);
  void queueStandby(Runner& r);
  void placeFinish();
  void win();
  float middleX(const Runner& r) const;

  // Run state: the right lane carries over from turn to turn and visit to visit.
  int rightLane_ = 1;
  CharacterSet chars_{1.f, 1.f, false};  // cleared and loaded again by each visit

  // Visit state.
  struct Visit {
    // The fox has jumped this turn's hurdle: from then on the rivals may take its right lane.
    bool foxJumped = false;
    std::vector<int> numbers;
    saltos::Turn turn;
    std::array<Runner, 3> runners{};
    std::array<std::shared_ptr<eng::Image>, 2> fondo{};
    std::shared_ptr<eng::Image> salida, metaLine, meta01, meta02;
    eng::GroupPtr hurdle, signLayer, runnersGroup, countdown;
    std::array<std::shared_ptr<eng::Image>, 3> signs{};
    std::shared_ptr<eng::Text> signText;
    std::array<std::shared_ptr<eng::Text>, 3> laneTexts{}, buttonTexts{};
    bool racing = false;  // the countdown is over
    bool finishPlaced = false;
    bool won = false;
    int foxJumps = 0;
  };
  Visit v_;
};

}  // namespace cm
