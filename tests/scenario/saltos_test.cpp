// The hurdle race in this process on a logic-only engine, reached from the
// main menu's sixth button as a child does: the buttons during the countdown
// and a lane change, the fox halted on a wrong lane and jumping once the right
// one is chosen, seven right answers to the finish, the win's record, the
// return to the menu, leaving during that wait, and sound off.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/saltos/saltos.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

namespace {

constexpr float kJumpOffset[3] = {175, 105, 40};
constexpr double kCountdownMs = 2400;

int evaluate(const std::string& t) {
  static const std::regex form(R"((\d+)([+-])(\d+))");
  std::smatch m;
  if (!std::regex_match(t, m, form)) return -1000;
  const int a = std::stoi(m[1]), b = std::stoi(m[3]);
  return m[2] == "+" ? a + b : a - b;
}

class SaltosInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    cmtest::prepareRun(7, "en-US");
    docs_ = cmtest::scratchDir("saltos-inprocess");
  }
  void TearDown() override { cmtest::endRun(); }
  void launch(bool sound = true, int w = 1280, int h = 720) {
    std::ofstream(docs_ / "TablaSettings.json")
        << "{\"SoundOn\": " << (sound ? "true" : "false") << ", \"MusicOn\": true, \"nivel\": 1}";
    ASSERT_TRUE(cmtest::launchApp(cmtest::logicOnly(w, h), docs_));
    eng::audio().clearLog();
    ASSERT_TRUE(child.waitFor("intro", 10000));
    child.wait(10000);  // the menu slides to the game buttons
  }
  void enter() {
    ASSERT_TRUE(child.tap("game6"));
    ASSERT_TRUE(child.waitFor("saltos"));
  }
  cm::SaltosScene* game() { return dynamic_cast<cm::SaltosScene*>(eng::engine().scenes().current()); }

  std::string text(const std::string& name) {
    auto* t = dynamic_cast<eng::Text*>(scenelist::findOnScreen(name));
    return t ? t->text() : "";
  }
  // The lane whose button shows the sign's number, read from the screen (0: none).
  int rightLaneOnScreen() {
    const std::string target = text("objetivo");
    if (target.empty()) return 0;
    int found = 0;
    for (int k = 1; k <= 3; ++k)
      if (evaluate(text("etiqueta" + std::to_string(k))) == std::stoi(target)) found = found ? -1 : k;
    return found;
  }
  void press(int lane) { ASSERT_TRUE(child.tap("boton" + std::to_string(lane), 0)); }
  // How far the fox's lane's jump is ahead of it.
  float foxGap() {
    eng::Node* hurdle = scenelist::findOnScreen("valla");
    auto* fox = dynamic_cast<eng::Group*>(scenelist::findOnScreen("zorroat"));
    if (!hurdle || !fox) return -1e9f;
    const float x = fox->x + fox->children().at(0)->x;
    return hurdle->x + kJumpOffset[game()->foxLane() - 1] - x;
  }
  int played(const std::string& name) { return cmtest::countStartingWith(eng::audio().playLog(), "played " + name); }
  int playedPrefix(const std::string& prefix) { return played(prefix); }

  // How often the main menu has been shown (it logs its name).
  int menuShows() {
    int n = 0;
    for (const auto& l : eng::logLines()) n += l == "intro";
    return n;
  }

  std::filesystem::path docs_;
  scenelist::Child child{[] { eng::engine().advance(eng::kTickMs); }};
};

TEST_F(SaltosInProcess, ButtonsOnlyClickWhenIgnoredAndAWrongLaneHaltsTheFoxUntilTheRightOne) {
  launch();
  enter();
  ASSERT_NE(game(), nullptr);
  EXPECT_FLOAT_EQ(cm::G().LEFT, -160) << "a band game holds LEFT at -160";
  ASSERT_NE(scenelist::findOnScreen("cuenta3"), nullptr) << "the countdown is on";

  // During the countdown a press only clicks.
  child.wait(800);
  const int clicks = played("mp3/click2.mp3");
  press(1);
  child.wait(700);
  EXPECT_EQ(played("mp3/click2.mp3"), clicks + 1);
  EXPECT_EQ(game()->foxLane(), 3);
  EXPECT_FALSE(game()->racing());

  child.wait(kCountdownMs);
  ASSERT_TRUE(game()->racing());
  const int right = rightLaneOnScreen();
  ASSERT_GE(right, 1) << "exactly one lane makes the sign's number";
  EXPECT_EQ(right, game()->rightLane());
  // A wrong lane, then at once another: the second press comes during the change.
  const int wrong = right == 1 ? 2 : 1;
  const int other = 6 - right - wrong;
  press(wrong);
  child.wait(100);
  press(other);
  child.wait(700);
  EXPECT_EQ(game()->foxLane(), wrong) << "a press during a lane change only clicks";
  EXPECT_EQ(played("mp3/click2.mp3"), clicks + 3);

  // The fox brakes to a halt a little less than 100 before its lane's jump and waits there.
  for (int t = 0; t < 100 && game()->foxSpeed() > 0.01f; ++t) child.wait(100);
  EXPECT_LT(game()->foxSpeed(), 0.01f);
  const float gap = foxGap();
  EXPECT_GT(gap, 95);
  EXPECT_LT(gap, 100);
  child.wait(2000);
  EXPECT_NEAR(foxGap(), gap, 0.5f) << "it never passes the hurdle on a wrong lane";
  EXPECT_EQ(game()->jumps(), 0);
  EXPECT_EQ(played("mp3/salto2.mp3"), 0);

  // The right lane: it jumps as the change ends and restarts at 5.
  press(right);
  child.wait(600);
  EXPECT_EQ(game()->jumps(), 1);
  EXPECT_FLOAT_EQ(game()->foxSpeed(), 5);
  EXPECT_EQ(played("mp3/salto2.mp3"), 1);

  // Leaving in the middle of a lane change stops everything of the game.
  child.wait(1500);
  press(game()->foxLane() == 1 ? 2 : 1);
  child.wait(100);
  ASSERT_TRUE(child.goHome());
  EXPECT_FLOAT_EQ(cm::G().LEFT, (cm::G().ANCHO - cm::G().ANCHOt) / 2);
  child.wait(3000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(SaltosInProcess, SevenRightAnswersReachTheFinishTheWinRecordsNivelAndTheMenuFollows) {
  launch();
  ASSERT_TRUE(cm::setLevelEntry(6, 3));
  enter();
  child.wait(kCountdownMs + 200);
  ASSERT_TRUE(game()->racing());
  std::vector<float> speeds;
  int seen = 0;
  bool overlay = false;
  for (int t = 0; t < 1200 && !overlay; ++t) {
    const int right = rightLaneOnScreen();
    if (right > 0 && game()->foxLane() != right) press(right);
    child.wait(100);
    if (game()->jumps() > seen) {
      seen = game()->jumps();
      speeds.push_back(game()->foxSpeed());
      EXPECT_EQ(game()->finishPlaced(), seen >= 7) << "the finish comes with the seventh jump";
    }
    overlay = eng::engine().scenes().overlayName() == "celebration";
  }
  ASSERT_TRUE(overlay) << "the race is won";
  const double wonAt = eng::engine().now();
  EXPECT_EQ(speeds, (std::vector<float>{5.5f, 6, 6.5f, 7, 7.5f, 7.5f, 7.5f}));
  EXPECT_EQ(game()->jumps(), 7) << "seven hurdles, then the finish";
  EXPECT_EQ(cm::levelEntry(6), 1) << "the stars become nivel whatever they were";
  EXPECT_EQ(cm::G().nivel, 1) << "this game never raises nivel";
  EXPECT_EQ(cm::G().lastlevelOpen, 7);
  EXPECT_TRUE(cm::G().CompletaNivel);
  EXPECT_EQ(played("mp3/aplausos1.mp3"), 1);
  EXPECT_EQ(played("mp3/win4.mp3"), 1);
  // Buttons after the win only click.
  const int lane = game()->foxLane();
  const int clicks = played("mp3/click2.mp3");
  for (int t = 0; t < 90 && !eng::engine().scenes().overlayName().empty(); ++t) child.wait(100);
  ASSERT_EQ(eng::engine().scenes().overlayName(), "") << "the overlay has gone";
  for (int t = 0; t < 30 && eng::engine().scenes().transitioning(); ++t) child.wait(100);
  press(lane == 1 ? 2 : 1);
  child.wait(600);
  EXPECT_EQ(game()->foxLane(), lane);
  EXPECT_EQ(played("mp3/click2.mp3"), clicks + 1);
  // Nine seconds after the win the menu comes by itself.
  child.wait(wonAt + 8900 - eng::engine().now());
  EXPECT_EQ(eng::engine().scenes().currentName(), "saltos");
  EXPECT_TRUE(child.waitFor("intro", 1000));
  child.wait(1000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(SaltosInProcess, LeavingDuringTheWaitCancelsTheReturnAndASecondVisitStartsAFreshRace) {
  launch();
  enter();
  child.wait(kCountdownMs + 200);
  for (int t = 0; t < 1200 && eng::engine().scenes().overlayName() != "celebration"; ++t) {
    const int right = rightLaneOnScreen();
    if (right > 0 && game()->foxLane() != right) press(right);
    child.wait(100);
  }
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  const double wonAt = eng::engine().now();
  const int lastRight = game()->rightLane();
  for (int t = 0; t < 90 && !eng::engine().scenes().overlayName().empty(); ++t) child.wait(100);
  ASSERT_TRUE(child.goHome());
  ASSERT_LT(eng::engine().now(), wonAt + 9000) << "left before the return was due";
  const int menus = menuShows();
  child.wait(wonAt + 10000 - eng::engine().now());
  EXPECT_EQ(menuShows(), menus) << "the old visit's return to the menu was cancelled";
  EXPECT_EQ(eng::lateCallbacks(), 0);

  enter();
  EXPECT_EQ(game()->rightLane(), lastRight) << "the right lane carries over";
  EXPECT_EQ(game()->jumps(), 0);
  EXPECT_FALSE(game()->finishPlaced());
  EXPECT_FALSE(game()->racing()) << "a new countdown";
  ASSERT_NE(scenelist::findOnScreen("cuenta3"), nullptr);
  child.wait(kCountdownMs + 200);
  EXPECT_TRUE(game()->racing());
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// The menu the win leads back to on a screen wider than 16:9 is laid out for
// the whole screen, not for the 1280 units the race kept to: its scroll group
// stretched and moved as a fresh menu's, its corner buttons at the screen's edges.
TEST_F(SaltosInProcess, OnAWideScreenTheMenuAfterTheWinIsLaidOutForTheWholeScreen) {
  launch(true, 2340, 1080);
  enter();
  child.wait(kCountdownMs + 200);
  for (int t = 0; t < 1200 && eng::engine().scenes().overlayName() != "celebration"; ++t) {
    const int right = rightLaneOnScreen();
    if (right > 0 && game()->foxLane() != right) press(right);
    child.wait(100);
  }
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  ASSERT_TRUE(child.waitFor("intro", 10000));
  child.wait(1500);
  EXPECT_FLOAT_EQ(cm::G().LEFT, -300);
  EXPECT_FLOAT_EQ(cm::G().RIGHT, 1260);
  eng::Node* scroll = scenelist::findOnScreen("scrollView");
  ASSERT_NE(scroll, nullptr);
  EXPECT_NEAR(scroll->x, -78.44, 0.01);
  EXPECT_NEAR(scroll->xScale, 1560.0 / 1280 * 1.06, 1e-4);
  eng::Node* calc = scenelist::findOnScreen("buttonCALC");
  ASSERT_NE(calc, nullptr);
  EXPECT_FLOAT_EQ(calc->x, -300 + 52);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// Where a runner stands: its lane, read back from its y (base y - 60 + 30 x id).
int laneOf(const eng::Node& runner, int id) {
  return static_cast<int>(std::lround((runner.y + 60 - 30.f * id - 300) / 120)) + 1;
}

// Whether a is drawn after b: the first children, from the root, on their
// two paths that differ come in that order.
bool drawnAbove(const eng::Node* a, const eng::Node* b) {
  std::vector<const eng::Node*> pa, pb;
  for (const eng::Node* n = a; n; n = n->parent()) pa.insert(pa.begin(), n);
  for (const eng::Node* n = b; n; n = n->parent()) pb.insert(pb.begin(), n);
  size_t k = 0;
  while (k < pa.size() && k < pb.size() && pa[k] == pb[k]) ++k;
  if (k == 0 || k == pa.size() || k == pb.size()) return false;
  const auto* g = dynamic_cast<const eng::Group*>(pa[k - 1]);
  if (!g) return false;
  int ia = -1, ib = -1, i = 0;
  for (const auto& c : g->children()) {
    if (c.get() == pa[k]) ia = i;
    if (c.get() == pb[k]) ib = i;
    ++i;
  }
  return ia > ib;
}

bool overlap(const eng::Bounds& a, const eng::Bounds& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

// At every size the three runners stay inside the part of the screen the game
// shows (between the bands), through the start, a race with jumps on every
// lane and a wait on a wrong lane; the waiting fox stands clear of the sign;
// and no rival takes the right lane while the child has not found it.
TEST_F(SaltosInProcess, RunnersStayInViewClearOfTheSignAndRivalsDoNotShowTheAnswer) {
  const char* const names[3] = {"koalaat", "conejoat", "zorroat"};
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{960, 720}, std::pair{2340, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    launch(true, w, h);
    enter();
    ASSERT_NE(game(), nullptr);
    const eng::Bounds v = eng::engine().visibleContent();
    const float left = std::max(v.xMin, cm::G().LEFT), rightEdge = std::min(v.xMax, cm::G().LEFT + cm::G().ANCHOt);
    int outside = 0, crossings = 0, hidden = 0;
    auto check = [&](const char* when) {
      for (const char* n : names) {
        eng::Node* r = scenelist::findOnScreen(n);
        ASSERT_NE(r, nullptr);
        const eng::Bounds b = r->contentBounds();
        // A rival may fall behind or run ahead out of view; the child's fox is always wholly in view.
        const bool isFox = std::string(n) == "zorroat";
        if (!isFox && (b.xMax < left || b.xMin > rightEdge)) continue;
        // A runner that crosses the sign's picture runs in front of it.
        if (eng::Node* sign = scenelist::findOnScreen("cartel"); sign && overlap(b, sign->contentBounds())) {
          ++crossings;
          if (!drawnAbove(r, sign) && ++hidden <= 3) ADD_FAILURE() << n << " hidden behind the sign " << when;
        }
        if (b.yMin < v.yMin - 0.5f || b.yMax > v.yMax + 0.5f || (isFox && (b.xMin < left - 0.5f || b.xMax > rightEdge)))
          if (++outside <= 3) ADD_FAILURE() << n << " cut by the screen's edge " << when << ": x " << b.xMin << ".."
                                            << b.xMax << " y " << b.yMin << ".." << b.yMax;
      }
    };
    child.wait(300);
    check("at the start");
    child.wait(kCountdownMs);
    ASSERT_TRUE(game()->racing());
    // Three turns answered at once (jumps from every lane the draw gives), sampled every frame.
    for (int t = 0; t < 60 * 40 && game()->jumps() < 3; ++t) {
      const int rl = rightLaneOnScreen();
      if (rl > 0 && game()->foxLane() != rl) press(rl);
      child.frame();
      check("in the race");
    }
    ASSERT_GE(game()->jumps(), 3);
    // The next hurdle on a wrong lane, the back one when it is wrong.
    for (int t = 0; t < 60 * 12 && foxGap() > 800; ++t) child.frame();
    const int right = game()->rightLane();
    const int wrong = right == 1 ? 2 : 1;
    press(wrong);
    for (int t = 0; t < 100 && game()->foxSpeed() > 0.01f; ++t) child.wait(100);
    ASSERT_EQ(game()->foxLane(), wrong);
    ASSERT_LT(game()->foxSpeed(), 0.01f) << "the fox waits on its wrong lane";
    int before[3] = {0, 0, 0};
    for (int t = 0; t < 60 * 4; ++t) {
      child.frame();
      check("while the fox waits");
      for (int id = 1; id <= 2; ++id) {
        eng::Node* r = scenelist::findOnScreen(names[id - 1]);
        const int lane = laneOf(*r, id);
        if (t > 0 && lane != before[id] && lane == right)
          ADD_FAILURE() << names[id - 1] << " moved onto the right lane before the fox found it";
        before[id] = lane;
      }
    }
    eng::Node* fox = scenelist::findOnScreen("zorroat");
    eng::Node* sign = scenelist::findOnScreen("cartel");
    ASSERT_TRUE(fox && sign);
    EXPECT_FALSE(overlap(fox->contentBounds(), sign->contentBounds())) << "the waiting fox stands behind the sign";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(hidden, 0) << "of " << crossings << " frames where a runner crossed the sign";
    ASSERT_TRUE(child.goHome());
  }
}

TEST_F(SaltosInProcess, WithSoundOffTheMusicPlaysAndNoEffect) {
  launch(false, 2340, 1080);
  enter();
  EXPECT_FLOAT_EQ(cm::G().LEFT, -160) << "beyond 16:9 the bands frame the game";
  eng::Node* home = scenelist::findOnScreen("home");
  ASSERT_NE(home, nullptr);
  EXPECT_GT(scenelist::centreOf(*home).x, -160);
  child.wait(kCountdownMs + 200);
  press(1);
  press(2);
  child.wait(6000);
  EXPECT_EQ(playedPrefix("mp3/click2"), 0);
  EXPECT_EQ(playedPrefix("mp3/salto"), 0);
  EXPECT_EQ(playedPrefix("mp3/positive9"), 0);
  EXPECT_EQ(playedPrefix("mp3/pajaros"), 0);
  EXPECT_EQ(playedPrefix("mp3/musica"), 1);
}

}  // namespace
