// Coming back to the main menu from every scene and overlay of the app: the
// scene that leaves stops only what it owns, so the menu built for the return
// comes alive: its game buttons shrink to their breathing size and keep
// breathing, and its clouds, balloons and animals move. The real app runs in
// this process on a logic-only engine; each scene is reached the way a child
// gets there (bench/scene_list.h).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

namespace {

struct Pose {
  float x = 0, y = 0, xScale = 0, yScale = 0, rotation = 0;
  bool operator==(const Pose&) const = default;
};

Pose poseOf(const eng::Node& n) { return {n.x, n.y, n.xScale, n.yScale, n.rotation}; }

// The moving scenery of the menu, by node name.
const char* const kScenery[] = {"nube1", "nube2", "nube3", "nube4", "nube5", "globo01", "globo02",
                                "buho",  "mofeta", "zorro", "cometa", "barquita", "paloma"};

class MenuReturn : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = cmtest::scratchDir("menu-return");
    cmtest::prepareRun(7, "en-US");
    launch();
  }
  void TearDown() override { cmtest::endRun(); }
  void launch() { ASSERT_TRUE(cmtest::launchApp(cmtest::logicOnly(), dir_)); }
  static void frame() { eng::engine().advance(eng::kTickMs); }
  static void wait(double ms) {
    for (long n = std::lround(ms / eng::kTickMs); n > 0; --n) frame();
  }

  // The menu, some time after it came back, is alive: every game button at
  // its breathing size (0.6 to 0.65 of its 140 units each way) and changing,
  // and every piece of scenery on the move. Returns what was wrong.
  static std::string menuAlive() {
    std::string wrong;
    std::map<std::string, Pose> before;
    for (int i = 1; i <= 12; ++i) {
      std::string name = "game" + std::to_string(i);
      eng::Node* b = scenelist::findOnScreen(name);
      if (!b) return "no " + name;
      for (float s : {b->xScale, b->yScale})
        if (s < 0.595f || s > 0.655f) wrong += " " + name + " at scale " + std::to_string(s);
      before[name] = poseOf(*b);
    }
    for (const char* n : kScenery) {
      eng::Node* s = scenelist::findOnScreen(n);
      if (!s) return std::string("no ") + n;
      before[n] = poseOf(*s);
    }
    // Two later looks, so that a sway caught at the same point of its way there
    // and back still shows it moves.
    std::map<std::string, int> moved;
    for (double ms : {130.0, 270.0}) {
      wait(ms);
      for (auto& [name, pose] : before)
        if (!(poseOf(*scenelist::findOnScreen(name)) == pose)) ++moved[name];
    }
    for (auto& [name, pose] : before)
      if (!moved[name]) wrong += " " + name + " stands still";
    return wrong;
  }

  std::filesystem::path dir_;
};

TEST_F(MenuReturn, FromEverySceneAndOverlayTheMenuBreathesAndItsSceneryMoves) {
  scenelist::Child child([] { frame(); });
  for (const scenelist::SceneEntry& e : scenelist::scenes()) {
    SCOPED_TRACE(e.name + " (" + e.how + ")");
    if (e.atLaunch) {
      launch();
      ASSERT_EQ(eng::engine().scenes().currentName(), e.name);
      wait(1500);
    } else {
      ASSERT_TRUE(child.goHome());
      ASSERT_TRUE(child.reach(e));
      wait(1500);  // long enough for the scene to start all it runs
    }
    ASSERT_TRUE(child.goHome());
    ASSERT_TRUE(child.waitFor("intro"));
    // The buttons shrink from full size over their first breath (up to 1000 ms).
    wait(1500);
    EXPECT_EQ(menuAlive(), "");
  }
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

}  // namespace
