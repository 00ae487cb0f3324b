// The balloons game in this process on a logic-only engine, reached from the
// main menu like a child does: its run state across visits, two fingers on
// the sum, and leaving during the wait after a win.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/globals.h"
#include "app/journal.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/globos/globos.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

namespace {

int logCount(const std::string& needle) { return cmtest::countContaining(eng::logLines(), needle); }

class GlobosInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    cmtest::prepareRun(5, "en-US");
    eng::audio().clearLog();  // the sound log outlives an engine run in this process
    docs_ = cmtest::scratchDir("globos-inprocess");
  }
  void TearDown() override { cmtest::endRun(); }
  // The app from its launch to the menu at rest; `nivel` as the saved setting.
  void launch(int nivel = 1) {
    std::ofstream(docs_ / "TablaSettings.json")
        << "{\"SoundOn\": true, \"MusicOn\": true, \"nivel\": " << nivel << "}";
    ASSERT_TRUE(cmtest::launchApp(cmtest::logicOnly(), docs_));
    ASSERT_TRUE(child.waitFor("intro", 10000));
    child.wait(10000);  // the menu slides to the game buttons
  }
  void enter() {
    ASSERT_TRUE(child.tap("game5"));
    ASSERT_TRUE(child.waitFor("globos"));
  }
  cm::GlobosScene* game() { return dynamic_cast<cm::GlobosScene*>(eng::engine().scenes().current()); }

  eng::Text* item() {
    auto* layer = scenelist::findOnScreen("iconos");
    return dynamic_cast<eng::Text*>(layer ? scenelist::findNamed(layer, "item") : nullptr);
  }
  // The balloon whose number the sum makes.
  eng::Node* ownBalloon() {
    eng::Text* it = item();
    if (!it) return nullptr;
    const std::string s = it->text();
    const int v = std::stoi(s.substr(0, s.find('+'))) + std::stoi(s.substr(s.find('+') + 1));
    for (int i = 1; i <= 3; ++i) {
      eng::Node* b = scenelist::findOnScreen("globo" + std::to_string(i));
      auto* n = dynamic_cast<eng::Text*>(b ? scenelist::findNamed(b, "number") : nullptr);
      if (n && std::stoi(n->text()) == v) return b;
    }
    return nullptr;
  }
  // Waits for the next sum and drags it onto its balloon.
  bool placeNext() {
    for (int t = 0; t < 100 && !item(); ++t) child.wait(100);
    eng::Node* b = ownBalloon();
    if (!b) return false;
    auto& e = eng::engine();
    e.touch(eng::TouchPhase::Began, item()->x, item()->y, 1);
    e.touch(eng::TouchPhase::Moved, b->x, b->y - 40, 1);
    e.touch(eng::TouchPhase::Ended, b->x, b->y - 40, 1);
    child.wait(1500);
    return true;
  }
  int played(const std::string& name) { return cmtest::countStartingWith(eng::audio().playLog(), "played " + name); }

  std::filesystem::path docs_;
  scenelist::Child child{[] { eng::engine().advance(eng::kTickMs); }};
};

TEST_F(GlobosInProcess, TheRangeGrowsAcrossVisitsAndStartsFromNivelAtTheFirstEntry) {
  launch(1);
  enter();
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(game()->range(), 11);
  ASSERT_TRUE(child.goHome());
  enter();
  EXPECT_EQ(game()->range(), 21) << "run state survives leaving; each turn adds 10 x nivel";
  // A new run at medium starts from 1 + 5 and its first turn adds 20.
  launch(2);
  enter();
  EXPECT_EQ(game()->range(), 26);
}

TEST_F(GlobosInProcess, ASecondFingerOnTheSumChangesNothingAndLeavingAfterTheWinStopsEverything) {
  launch(1);
  enter();
  child.wait(4200);
  ASSERT_NE(item(), nullptr);
  eng::Node* b = ownBalloon();
  ASSERT_NE(b, nullptr);
  auto& e = eng::engine();
  const float sx = item()->x, sy = item()->y;
  e.touch(eng::TouchPhase::Began, sx, sy, 1);
  e.touch(eng::TouchPhase::Moved, sx + 30, sy - 30, 1);
  // A second finger on the held sum, lifted far from every balloon.
  e.touch(eng::TouchPhase::Began, sx + 30, sy - 30, 2);
  e.touch(eng::TouchPhase::Ended, -100, 700, 2);
  EXPECT_EQ(played("mp3/wrong5.mp3"), 0);
  e.touch(eng::TouchPhase::Moved, b->x, b->y - 40, 1);
  e.touch(eng::TouchPhase::Ended, b->x, b->y - 40, 1);
  EXPECT_EQ(played("mp3/confirm2.mp3"), 1) << "the first finger places it";
  EXPECT_EQ(cm::figuresFor(5).rightAll, 1) << "the grown-ups' journal counts the right drop";
  EXPECT_EQ(cm::figuresFor(5).wrongAll, 0) << "and nothing for the second finger";
  EXPECT_EQ(played("mp3/click10.mp3"), 1);
  child.wait(1500);
  ASSERT_TRUE(placeNext());
  ASSERT_TRUE(placeNext());
  // The win 2400 ms after the last drop; placeNext waited 1500 of them.
  child.wait(1000);
  ASSERT_EQ(e.scenes().overlayName(), "celebration");
  EXPECT_EQ(cm::G().TablaLEADER["LEVELS"][4], 1);
  EXPECT_EQ(cm::figuresFor(5).rightAll, 3);
  EXPECT_EQ(cm::figuresFor(5).wonAll, 1);
  // The overlay holds every touch until it has faded out, just after the next
  // turn has started at 7000 ms; then a finger holds the new sum while another
  // one presses home.
  child.wait(6000);
  for (int t = 0; t < 200 && (!e.scenes().overlayName().empty() || e.scenes().transitioning()); ++t) child.wait(50);
  ASSERT_EQ(logCount("nuevoturno"), 2);
  for (int t = 0; t < 100 && !item(); ++t) child.wait(100);
  ASSERT_NE(item(), nullptr);
  const float ix = item()->x, iy = item()->y;
  e.touch(eng::TouchPhase::Began, ix, iy, 1);
  e.touch(eng::TouchPhase::Moved, ix + 100, iy - 200, 1);
  eng::Node* home = scenelist::findOnScreen("home");
  ASSERT_NE(home, nullptr);
  const eng::Vec2 h = scenelist::centreOf(*home);
  e.touch(eng::TouchPhase::Began, h.x, h.y, 2);
  e.touch(eng::TouchPhase::Ended, h.x, h.y, 2);
  ASSERT_TRUE(child.waitFor("intro"));
  const int wrongs = played("mp3/wrong5.mp3");
  e.touch(eng::TouchPhase::Moved, ix + 150, iy - 250, 1);
  e.touch(eng::TouchPhase::Ended, ix + 150, iy - 250, 1);
  child.wait(10000);
  EXPECT_EQ(played("mp3/wrong5.mp3"), wrongs) << "the left game hears nothing more";
  EXPECT_EQ(logCount("nuevoturno"), 2) << "no turn after leaving";
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

}  // namespace
