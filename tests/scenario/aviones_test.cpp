// The planes game. Through the driver: entered from the menu's fourth button at
// the three screen sizes, its first target, the falling calculations, the
// child's plane dragged as far as a finger goes, and home. In this process: the
// real game with a stand-in level-complete overlay, where the clouds and planes
// are read from the scene and the child's plane is steered by touches, for the
// hits, the game planes, the win and leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "games/aviones/aviones.h"
#include "kit/game_frame.h"
#include "tests/support/in_process.h"
#include "tests/support/scenario.h"

namespace {

// "3+4", "9-2" or "2x3" worked out.
int valueOf(const std::string& t) {
  const size_t at = t.find_first_of("+-x", 1);
  if (at == std::string::npos) return std::stoi(t);
  const int a = std::stoi(t.substr(0, at)), b = std::stoi(t.substr(at + 1));
  return t[at] == '+' ? a + b : t[at] == '-' ? a - b : a * b;
}

// The plane's touches are scripted in whole units.
std::string at(const char* verb, double x, double y) { return cmtest::at(verb, x, y, /*whole=*/true); }

// ---------------------------------------------------------------- through the driver

class AvionesDriver : public ::testing::TestWithParam<std::string> {};

TEST_P(AvionesDriver, EnteredFromTheMenuItFliesItsCloudsAndThePlaneStaysOnScreenClearOfHome) {
  AppOptions o;
  o.size = GetParam();
  const std::vector<std::string> enter = cmtest::enterGame(4, o);
  // First look: where the plane stands, then drag it far beyond each edge.
  std::vector<std::string> s = enter;
  s.insert(s.end(), {"wait 9000", "dump", "sounds"});
  AppRun first = cmtest::runApp([&] { auto l = s; l.push_back("quit"); return l; }(), o);
  ASSERT_EQ(first.exitCode, 0) << first.console;
  const json& d = first.dumps.at(0);
  ASSERT_EQ(d["scene"], "aviones");
  const json& g = d["globals"];
  const double left = g["LEFT"].get<double>(), right = g["RIGHT"].get<double>();

  // The first target of a run at nivel 1 is 4 + 2 + random(3).
  auto number = cmtest::nodesNamed(d, "badgeNumber");
  ASSERT_EQ(number.size(), 1u);
  const int target = std::stoi(number[0]["text"].get<std::string>());
  EXPECT_GE(target, 7);
  EXPECT_LE(target, 9);
  // The badge's whole ring shows.
  auto badge = cmtest::nodesNamed(d, "badge");
  ASSERT_EQ(badge.size(), 1u);
  EXPECT_GE(badge[0]["bounds"]["xMin"].get<double>(), left - 1);
  EXPECT_GE(badge[0]["bounds"]["yMin"].get<double>(), -1);

  // Clouds falling with their calculations, cyan, inside the visible width.
  auto calcs = cmtest::nodesNamed(d, "calculo");
  ASSERT_GE(calcs.size(), 2u);
  for (const auto& c : calcs) {
    const std::string t = c["text"];
    const int v = valueOf(t);
    EXPECT_GE(v, 2) << t;
    EXPECT_LE(v, target + 2) << t;
    const auto [cx, cy] = cmtest::centreOf(c);
    EXPECT_GT(cx, left) << t;
    EXPECT_LT(cx, right) << t;
  }
  EXPECT_EQ(cmtest::nodesNamed(d, "avion3").size(), 1u);
  // Every plane shows exactly one of its three pictures.
  for (int k = 1; k <= 3; ++k) {
    auto p = cmtest::nodesNamed(d, "avion" + std::to_string(k));
    ASSERT_EQ(p.size(), 1u);
    int shown = 0;
    for (const auto& c : p[0]["children"]) shown += c.value("name", "") == "avion" && c["visible"].get<bool>();
    EXPECT_EQ(shown, 1) << k;
  }
  // The turn's sounds: jingle, the engine drone looping, music, the pop.
  const auto& log = first.sounds.at(0);
  auto has = [&](const std::string& what) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(has("mp3/avioneta.mp3"));
  EXPECT_TRUE(has("mp3/musica"));
  EXPECT_TRUE(has("mp3/pop2.mp3"));

  // The home button inside the visible area.
  auto homes = cmtest::nodesNamed(d, "home");
  ASSERT_EQ(homes.size(), 1u);
  const json& home = homes[0]["bounds"];
  EXPECT_GE(home["xMin"].get<double>(), left);
  EXPECT_LE(home["xMax"].get<double>(), right);
  EXPECT_GE(home["yMin"].get<double>(), 0);
  EXPECT_LE(home["yMax"].get<double>(), 720);

  // Dragged far past the left edge, and in another run far past the right
  // edge, in finger steps.
  auto plane = cmtest::nodesNamed(d, "avion3")[0];
  const double px = plane["x"].get<double>();
  const auto pics = cmtest::findNodes(plane, [](const json& n) { return n.value("name", "") == "avion"; });
  const auto [gx, gy] = cmtest::centreOf(pics.at(2));
  for (const double dir : {-1.0, 1.0}) {
    std::vector<std::string> drag = s;
    drag.pop_back();  // no sounds line
    drag.push_back(at("down", gx, gy));
    double x = gx;
    for (; dir < 0 ? x > left - 600 : x < right + 600; x += 40 * dir) drag.push_back(at("move", x, gy)), drag.push_back("wait 17");
    drag.push_back(at("up", x, gy));
    drag.insert(drag.end(), {"wait 100", "dump"});
    AppRun far = cmtest::runApp([&] { auto l = drag; l.push_back("quit"); return l; }(), o);
    ASSERT_EQ(far.exitCode, 0) << far.console;
    auto moved = cmtest::nodesNamed(far.dumps.at(1), "avion3").at(0);
    const double mx = moved["x"].get<double>();
    if (dir < 0) {
      EXPECT_LT(mx, px - 100) << "the plane followed the finger";
      EXPECT_GE(mx, left) << "its centre stays on screen";
    } else {
      EXPECT_GT(mx, px + 100) << "the plane followed the finger";
      EXPECT_LE(mx, right) << "its centre stays on screen";
    }
    EXPECT_NEAR(moved["y"].get<double>(), plane["y"].get<double>(), 0.5) << "the finger does not change its height";
    // At its lowest, at either edge, no part of the plane (its shadow and
    // propeller included) lies over the home button.
    EXPECT_NEAR(moved["y"].get<double>(), 720 - 100, 0.5) << "the plane flies at its lowest";
    const json& pb = moved["bounds"];
    const bool apart = pb["xMax"].get<double>() < home["xMin"].get<double>() ||
                       pb["xMin"].get<double>() > home["xMax"].get<double>() ||
                       pb["yMax"].get<double>() < home["yMin"].get<double>() ||
                       pb["yMin"].get<double>() > home["yMax"].get<double>();
    EXPECT_TRUE(apart) << (dir < 0 ? "far left" : "far right") << ": plane " << pb.dump() << ", home " << home.dump();
  }

  // Home leads back to the menu.
  std::vector<std::string> backHome = s;
  backHome.pop_back();
  backHome.insert(backHome.end(), {cmtest::tapOn(homes[0]), "wait 1500", "dump"});
  AppRun back = cmtest::runApp([&] { auto l = backHome; l.push_back("quit"); return l; }(), o);
  ASSERT_EQ(back.exitCode, 0) << back.console;
  EXPECT_EQ(back.dumps.at(1)["scene"], "intro");
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvionesDriver, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param; });

// ---------------------------------------------------------------- in this process

class AvionesInProcess : public cmtest::InProcessApp {
 protected:
  void SetUp() override {
    startApp(7, "aviones-inproc", kMenuReadyMs);
    eng::audio().clearLog();
  }
  cm::AvionesScene* game() { return static_cast<cm::AvionesScene*>(eng::engine().scenes().find("aviones")); }
  static eng::Group* plane(int k) { return dynamic_cast<eng::Group*>(inView("avion" + std::to_string(k))); }
  static eng::Group* clouds() { return dynamic_cast<eng::Group*>(inView("nubes")); }
  static int valueOfCloud(eng::Node& c) {
    for (auto& k : dynamic_cast<eng::Group&>(c).children())
      if (k->name == "calculo") return valueOf(k->textValue());
    return -1;
  }
  // The falling cloud of that kind (right or wrong) lowest on screen above y.
  eng::Group* cloudAbove(bool right, float y) {
    eng::Group* best = nullptr;
    if (!clouds()) return nullptr;
    for (auto& c : clouds()->children()) {
      if ((valueOfCloud(*c) == game()->target()) != right || c->y >= y - 60) continue;
      if (!best || c->y > best->y) best = dynamic_cast<eng::Group*>(c.get());
    }
    return best;
  }
  static int starsLit() {
    int n = 0;
    for (int i = 1; i <= 12; ++i)
      if (auto* s = inView("badgeStar" + std::to_string(i))) n += s->alpha > 0;
    return n;
  }
  // The particles fly in the frame's effects layer.
  static int particles(const std::string& asset) {
    int n = 0;
    if (auto* layer = dynamic_cast<eng::Group*>(inView("effectsLayer")))
      for (auto& c : layer->children()) n += c->assetName() == asset;
    return n;
  }
  // The child's finger takes the plane and moves it sideways to x, in steps.
  static void steerTo(float x) {
    eng::Group* p = plane(3);
    float fx = p->x, fy = p->y - 40;
    eng::engine().touch(eng::TouchPhase::Began, fx, fy);
    const float step = x > fx ? 30.f : -30.f;
    while (std::abs(x - fx) > 30) {
      fx += step;
      eng::engine().touch(eng::TouchPhase::Moved, fx, fy);
      eng::engine().advance(17);
    }
    eng::engine().touch(eng::TouchPhase::Moved, x, fy);
    eng::engine().touch(eng::TouchPhase::Ended, x, fy);
  }
  // Steers under the lowest cloud of that kind and waits for it to reach the nose.
  // Returns false when no such cloud came or it was hit by another plane.
  bool flyInto(bool right) {
    for (int tries = 0; tries < 200; ++tries) {
      const float nose = plane(3)->y - 120;
      if (eng::Group* c = cloudAbove(right, nose)) {
        std::weak_ptr<eng::Node> weak = c->shared_from_this();
        steerTo(c->x);
        for (int t = 0; t < 2000; ++t) {
          auto n = weak.lock();
          if (!n || n->parent() != clouds()) return true;
          eng::engine().advance(17);
        }
        return false;
      }
      eng::engine().advance(500);
    }
    return false;
  }
  void enter() { enterGame(4, "aviones", kEnterMs); }
};

TEST_F(AvionesInProcess, RightCloudLightsAStarAndLiftsThePlaneAWrongOneAtNoStarsOnlyFlashes) {
  enter();
  const int target = game()->target();
  EXPECT_GE(target, 7);
  EXPECT_LE(target, 9);
  eng::engine().advance(3500);
  ASSERT_EQ(game()->score(), 0);

  // A wrong cloud at 0 stars: lightning, no thunder, the score stays 0.
  const int thunder = played("mp3/trueno.mp3");
  ASSERT_TRUE(flyInto(false));
  EXPECT_EQ(game()->score(), 0);
  EXPECT_EQ(starsLit(), 0);
  EXPECT_GE(particles("aviones/rayo.png"), 22);
  EXPECT_EQ(played("mp3/trueno.mp3"), thunder);
  eng::engine().advance(1300);

  // A right cloud: a star lights, the sparkles, the chime, and the plane climbs 30.
  const float y0 = plane(3)->y;
  const int chimes = played("mp3/estrellas2.mp3");
  ASSERT_TRUE(flyInto(true));
  EXPECT_EQ(game()->score(), 1);
  EXPECT_EQ(starsLit(), 1);
  EXPECT_GE(particles("particle0.png") + particles("particle1.png") + particles("particle2.png") +
                particles("particle3.png") + particles("particle4.png"),
            32);
  EXPECT_EQ(played("mp3/estrellas2.mp3"), chimes + 1);
  eng::engine().advance(1100);
  EXPECT_NEAR(plane(3)->y, y0 - 30, 0.5);

  // Now a wrong cloud thunders softly, puts the star out and the plane sinks back.
  ASSERT_TRUE(flyInto(false));
  EXPECT_EQ(game()->score(), 0);
  EXPECT_EQ(starsLit(), 0);
  EXPECT_EQ(played("mp3/trueno.mp3"), thunder + 1);
  eng::engine().advance(1100);
  EXPECT_NEAR(plane(3)->y, y0, 0.5);
}

TEST_F(AvionesInProcess, AGamePlaneTakesARightCloudClimbsAndNeverLosesItsLastHit) {
  enter();
  eng::engine().advance(6500);
  // Plane 1 is put nose to nose with a right cloud.
  eng::Group* p = plane(1);
  eng::Group* c = nullptr;
  for (int t = 0; t < 100 && !(c = cloudAbove(true, 2000)); ++t) eng::engine().advance(500);
  ASSERT_NE(c, nullptr);
  std::weak_ptr<eng::Node> weak = c->shared_from_this();
  eng::cancelTweensOf(p);
  p->x = c->x;
  p->y = c->y + 100;
  const int before = game()->aciertos(1);
  eng::engine().advance(17);
  ASSERT_EQ(game()->aciertos(1), before + 1);
  auto gone = weak.lock();
  ASSERT_TRUE(gone == nullptr || gone->parent() != clouds()) << "the cloud left the group";
  // The child's plane under the same spot takes nothing from it.
  EXPECT_EQ(game()->score(), 0);
  // Flying on, plane 1 settles 80 higher for its hit, up from its picture standing on the bottom edge.
  eng::engine().advance(6100);
  EXPECT_NEAR(p->y, std::max(200, 720 - 130 - 80 * game()->aciertos(1)), 0.5);

  // At one hit a wrong cloud leaves it its hit.
  for (int t = 0; t < 100 && game()->aciertos(1) != 1; ++t) eng::engine().advance(100);
  ASSERT_EQ(game()->aciertos(1), 1);
  eng::Group* w = nullptr;
  for (int t = 0; t < 100 && !(w = cloudAbove(false, 2000)); ++t) eng::engine().advance(500);
  ASSERT_NE(w, nullptr);
  eng::cancelTweensOf(p);
  p->x = w->x;
  p->y = w->y + 100;
  eng::engine().advance(17);
  EXPECT_EQ(game()->aciertos(1), 1);
}

TEST_F(AvionesInProcess, TwelveStarsWinOnceCloudsDuringTheFadeCountButStartNoSecondWin) {
  enter();
  const int nivel = cm::G().nivel;
  for (int guard = 0; guard < 60 && game()->score() < 12; ++guard) flyInto(true);
  ASSERT_EQ(game()->score(), 12);
  EXPECT_FALSE(game()->playing());
  EXPECT_EQ(starsLit(), 12);
  // During the fade, a wrong and then a right cloud reach the nose.
  eng::Group* fading = clouds();
  ASSERT_NE(fading, nullptr);
  auto putAtNose = [&](bool right) {
    for (auto& c : fading->children())
      if ((valueOfCloud(*c) == game()->target()) == right) {
        eng::cancelTweensOf(c.get());
        c->x = plane(3)->x;
        c->y = plane(3)->y - 120;
        return true;
      }
    return false;
  };
  ASSERT_TRUE(putAtNose(false)) << "a wrong cloud is still falling";
  eng::engine().advance(17);
  EXPECT_EQ(game()->score(), 11);
  EXPECT_EQ(starsLit(), 11);
  if (putAtNose(true)) {
    // Back to twelve while the clouds fade: still only the one win.
    eng::engine().advance(17);
    EXPECT_EQ(game()->score(), 12);
  }
  eng::engine().advance(600);
  EXPECT_EQ(clouds(), nullptr) << "the cloud group faded and went";
  eng::engine().advance(1000);
  EXPECT_EQ(cm::G().nivel, std::min(3, nivel + 1)) << "one win raised nivel once";
  EXPECT_EQ(played("mp3/win4.mp3"), 1);
  EXPECT_EQ(eng::engine().scenes().overlayName(), "celebration");
  eng::engine().scenes().hideOverlay();
  // The next turn 7000 ms after the win, with a larger target.
  const int target = game()->target();
  eng::engine().advance(7100);
  EXPECT_GT(game()->target(), target + 2);
  EXPECT_TRUE(game()->playing());
  EXPECT_EQ(game()->score(), 0);
  EXPECT_EQ(starsLit(), 0);
  EXPECT_EQ(cm::G().nivel, std::min(3, nivel + 1));
  // Home during the turn: the menu, nothing of the game left running.
  tap(inView("home"));
  eng::engine().advance(1500);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().advance(10000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  // Entering again goes on with the run's target.
  const int kept = game()->target();
  enter();
  EXPECT_GT(game()->target(), kept);
}

TEST_F(AvionesInProcess, LeavingMidDragWithASecondFingerOnHomeLeavesNothingRunning) {
  enter();
  eng::engine().advance(4000);
  eng::Group* p = plane(3);
  eng::engine().touch(eng::TouchPhase::Began, p->x, p->y - 40);
  eng::engine().touch(eng::TouchPhase::Moved, p->x + 20, p->y - 40);
  // A second finger on the home button while the first holds the plane.
  tap(inView("home"));
  eng::engine().advance(1500);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().touch(eng::TouchPhase::Moved, 300, 300);
  eng::engine().touch(eng::TouchPhase::Ended, 300, 300);
  eng::engine().advance(8000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_FALSE(game()->playing());
}

TEST_F(AvionesInProcess, SoundOffPlaysTheMusicButNoEffectsNorTheDrone) {
  cm::G().SoundOn = false;
  enter();
  eng::engine().advance(3500);
  flyInto(false);
  flyInto(true);
  EXPECT_GE(played("mp3/musica"), 1);
  for (const char* e : {"mp3/avioneta", "mp3/positive", "mp3/pop2", "mp3/estrellas2", "mp3/trueno"})
    EXPECT_EQ(played(e), 0) << e;
}

TEST_F(AvionesInProcess, HomeWorksFromTheFirstMomentTheWinsOverlayFadesOut) {
  useRealCelebration();
  enter();
  for (int guard = 0; guard < 60 && game()->score() < 12; ++guard) flyInto(true);
  ASSERT_EQ(game()->score(), 12);
  eng::engine().advance(1600);
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  eng::engine().advance(1000);
  tap(inView("home"));
  eng::engine().advance(700);
  EXPECT_EQ(eng::engine().scenes().currentName(), "aviones") << "the overlay at rest takes the touch";
  ASSERT_TRUE(untilOverlayLeaves(6000));
  eng::engine().advance(100);
  tap(inView("home"));
  eng::engine().advance(700);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  eng::engine().advance(8000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

TEST_F(AvionesInProcess, HomeDuringTheWaitAfterAWinKeepsTheResultAndStartsNoTurn) {
  enter();
  for (int guard = 0; guard < 60 && game()->score() < 12; ++guard) flyInto(true);
  ASSERT_EQ(game()->score(), 12);
  eng::engine().advance(1600);
  ASSERT_EQ(eng::engine().scenes().overlayName(), "celebration");
  const int nivel = cm::G().nivel;
  eng::engine().scenes().hideOverlay();
  auto turns = [] {
    const auto& l = eng::logLines();
    return std::count(l.begin(), l.end(), "nuevoturno");
  };
  const auto before = turns();
  tap(inView("home"));
  eng::engine().advance(10000);
  EXPECT_EQ(eng::engine().scenes().currentName(), "intro");
  EXPECT_EQ(turns(), before) << "no turn after leaving";
  EXPECT_EQ(cm::G().nivel, nivel) << "raised once, at the win";
  EXPECT_GE(cm::levelEntry(4), 1) << "the win was recorded";
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// Over a turn at every size the two game planes fly in view (their pictures
// above the bottom edge) and never through each other.
class AvionesGamePlanes : public ::testing::TestWithParam<std::string> {};

TEST_P(AvionesGamePlanes, FlyInViewAndClearOfEachOther) {
  AppOptions o;
  o.size = GetParam();
  std::vector<std::string> script = {cmtest::wait(kMenuReadyMs), cmtest::menuTap(4, o), cmtest::wait(kEnterMs)};
  for (int k = 0; k < 40; ++k) {
    script.push_back("wait 750");
    script.push_back("dump");
  }
  script.push_back("quit");
  const AppRun r = cmtest::runApp(script, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 40u);
  int below = 0, through = 0;
  for (const json& d : r.dumps) {
    std::vector<json> boxes;
    for (const char* name : {"avion1", "avion2"}) {
      const json* plane = cmtest::firstNamed(d["tree"], name);
      ASSERT_NE(plane, nullptr) << name;
      for (const json& pic : (*plane)["children"])
        if (pic.value("name", "") == "avion" && cmtest::isVisible(pic)) boxes.push_back(pic["bounds"]);
    }
    ASSERT_EQ(boxes.size(), 2u);
    for (const json& b : boxes) below += b["yMax"].get<double>() > 720.5 ? 1 : 0;
    auto mid = [](const json& b, const char* lo, const char* hi) { return (b[lo].get<double>() + b[hi].get<double>()) / 2; };
    const double dx = std::abs(mid(boxes[0], "xMin", "xMax") - mid(boxes[1], "xMin", "xMax"));
    const double dy = std::abs(mid(boxes[0], "yMin", "yMax") - mid(boxes[1], "yMin", "yMax"));
    through += dx < 239 && dy < 219 ? 1 : 0;
  }
  EXPECT_EQ(below, 0) << "game plane pictures reaching below the bottom edge";
  EXPECT_EQ(through, 0) << "moments the two game planes overlap";
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvionesGamePlanes, ::testing::Values("1280x720", "960x720", "2340x1080"),
                         [](const auto& info) { return "s" + info.param.substr(0, info.param.find('x')) + "_" +
                                                       info.param.substr(info.param.find('x') + 1); });

}  // namespace
