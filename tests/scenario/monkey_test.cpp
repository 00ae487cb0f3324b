// The monkey: random taps, drags, held and two-finger touches and back-key
// presses at random moments, over every scene and overlay of the app, each
// reached from the main menu the way a child gets there (bench/scene_list.h).
// It runs the real app in this process on a logic-only engine. Nothing may
// crash, and nothing a scene started may run after the scene has left.
//
// CM_MONKEY_SEED sets the seed (printed at the start, so a failing run can be
// repeated); CM_MONKEY_EVENTS the number of events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "bench/scene_list.h"
#include "engine/anim/timer.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "tests/support/app_runner.h"

namespace {

unsigned long envNumber(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  unsigned long n = std::strtoul(v, &end, 10);
  return end && *end == '\0' ? n : fallback;
}

class Monkey {
 public:
  Monkey(unsigned seed, std::filesystem::path docs) : rng_(seed), docs_(std::move(docs)) {}

  void launch() {
    eng::Engine& e = eng::engine();
    if (e.initialized()) e.shutdown();
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    cfg.screenW = 1280;
    cfg.screenH = 720;
    ASSERT_TRUE(e.init(cfg));
    eng::device().onExit = [this] { exited_ = true; };
    exited_ = false;
    cm::resetGlobals();
    cm::setStore(std::make_unique<eng::TableStore>(docs_));
    cm::registerScenes();
    cm::startUp({});
    ++launches;
  }

  void frame() { eng::engine().advance(eng::kTickMs); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float pickF(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

  eng::Vec2 randomPoint() {
    eng::Bounds v = eng::engine().visibleContent();
    return {pickF(v.xMin, v.xMax), pickF(v.yMin, v.yMax)};
  }

  // The ways out of a scene: a child finds them, but not at every touch.
  static bool leaves(const std::string& name) {
    return name == "home" || name == "buttonBack" || name == "button_close" || name == "button_exit" ||
           name == "gateClose";
  }

  // A point on something that answers touches in the scene on top, else anywhere.
  eng::Vec2 randomTarget() {
    auto& m = eng::engine().scenes();
    eng::Scene* top = m.overlay() ? m.overlay() : m.current();
    std::vector<eng::Node*> touchable;
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
      if (n->onTouch && scenelist::onScreen(*n) && (!leaves(n->name) || pick(1, 10) == 1)) touchable.push_back(n);
      if (auto* g = dynamic_cast<eng::Group*>(n))
        for (const auto& c : g->children()) walk(c.get());
    };
    if (top && top->view()) walk(top->view());
    if (touchable.empty()) return randomPoint();
    eng::Node* n = touchable[static_cast<size_t>(pick(0, static_cast<int>(touchable.size()) - 1))];
    eng::Bounds b = n->contentBounds();
    return {pickF(b.xMin, std::max(b.xMin, b.xMax)), pickF(b.yMin, std::max(b.yMin, b.yMax))};
  }

  void touch(eng::TouchPhase p, eng::Vec2 at, int id = 0) {
    eng::engine().touch(p, at.x, at.y, id);
    ++events;
  }
  void key(const char* phase) {
    eng::engine().key("back", phase);
    ++events;
  }

  // One random action of a child, then a random pause.
  void act() {
    int r = pick(1, 100);
    if (r <= 35) {  // a tap anywhere
      eng::Vec2 p = randomPoint();
      touch(eng::TouchPhase::Began, p);
      ticks(pick(0, 8));
      touch(eng::TouchPhase::Ended, p);
    } else if (r <= 60) {  // a tap on something that answers
      eng::Vec2 p = randomTarget();
      touch(eng::TouchPhase::Began, p);
      ticks(pick(0, 8));
      touch(eng::TouchPhase::Ended, p);
    } else if (r <= 75) {  // a drag, now and then cancelled by the system
      eng::Vec2 p = pick(0, 1) ? randomTarget() : randomPoint();
      touch(eng::TouchPhase::Began, p);
      for (int i = pick(2, 14); i > 0; --i) {
        p.x += pickF(-60, 60);
        p.y += pickF(-60, 60);
        touch(eng::TouchPhase::Moved, p);
        ticks(pick(0, 2));
      }
      touch(pick(1, 10) == 1 ? eng::TouchPhase::Cancelled : eng::TouchPhase::Ended, p);
    } else if (r <= 80) {  // a held touch
      eng::Vec2 p = randomTarget();
      touch(eng::TouchPhase::Began, p);
      ticks(pick(10, 120));
      touch(eng::TouchPhase::Ended, p);
    } else if (r <= 86) {  // two fingers at once
      eng::Vec2 a = randomTarget(), b = randomPoint();
      touch(eng::TouchPhase::Began, a, 1);
      touch(eng::TouchPhase::Began, b, 2);
      ticks(pick(0, 3));
      touch(eng::TouchPhase::Moved, {a.x + pickF(-40, 40), a.y + pickF(-40, 40)}, 1);
      touch(pick(0, 1) ? eng::TouchPhase::Ended : eng::TouchPhase::Cancelled, b, 2);
      ticks(pick(0, 3));
      touch(eng::TouchPhase::Ended, a, 1);
    } else if (r <= 92) {  // the back key; sometimes only half of it
      int how = pick(1, 6);
      if (how != 6) key("down");
      if (how >= 3) ticks(pick(0, 4));
      if (how != 5) key("up");
    } else if (r <= 96) {  // a touch that lands during a scene change or a wait
      eng::Vec2 p = randomPoint();
      touch(eng::TouchPhase::Began, p);
      touch(eng::TouchPhase::Ended, p);
    } else {  // looks away for a while
      ticks(pick(30, 240));
    }
    ticks(pick(0, 3));
  }

  std::mt19937 rng_;
  std::filesystem::path docs_;
  bool exited_ = false;
  long events = 0;
  int launches = 0;
};

TEST(Monkey, RandomPlayOverEverySceneCrashesNothingAndLeavesNothingRunning) {
  const unsigned seed = static_cast<unsigned>(envNumber("CM_MONKEY_SEED", 20261223));
  const long target = static_cast<long>(envNumber("CM_MONKEY_EVENTS", 200000));
  std::printf("monkey seed %u (set CM_MONKEY_SEED to repeat), %ld events\n", seed, target);
  const auto t0 = std::chrono::steady_clock::now();

  auto dir = cmtest::scratchDir("monkey");
  eng::setLogQuiet(true);
  eng::clearLog();
  eng::seedRandom(seed);
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::device() = eng::Device{};
  eng::device().language = "en-US";
  Monkey monkey(seed, dir);
  monkey.launch();
  eng::resetLateCallbacks();
  scenelist::Child child([&monkey] { monkey.frame(); });

  std::map<std::string, int> reached, touchedIn;
  const auto& list = scenelist::scenes();
  reached[list.front().name] = 1;  // the splash is up at launch
  // Play the splash too, before the menu takes over.
  for (int i = 0; i < 40; ++i) monkey.act();

  size_t next = 0;
  while (monkey.events < target) {
    const scenelist::SceneEntry& entry = list[next++ % list.size()];
    if (entry.atLaunch) {
      monkey.launch();  // the child opens the app again
      if (HasFatalFailure()) return;
    } else {
      if (!child.goHome()) {
        ADD_FAILURE() << "no way back to the menu from " << eng::engine().scenes().currentName() << " / "
                      << eng::engine().scenes().overlayName() << " (seed " << seed << ")";
        monkey.launch();
        continue;
      }
      // A tap that lands while the menu still moves can miss: a child tries again.
      bool there = false;
      std::string where;
      for (int attempt = 0; attempt < 3 && !there; ++attempt) {
        // The last try opens the app afresh: a menu showing on which a game
        // without a scene yet was tapped launches nothing else until it is built again.
        if (attempt == 2) monkey.launch();
        there = (attempt == 0 || child.goHome()) && child.reach(entry);
        if (!there)
          where += " [" + eng::engine().scenes().currentName() + "/" + eng::engine().scenes().overlayName() + "]";
      }
      if (!there) {
        ADD_FAILURE() << "could not reach " << entry.name << " (" << entry.how << "), seed " << seed << ", ended on"
                      << where;
        continue;
      }
    }
    ++reached[entry.name];
    // A burst of random play. Whatever it leads to is played too; an exit
    // through the exit overlay ends the app, and the child opens it again.
    for (int i = 0; i < 900 && monkey.events < target; ++i) {
      const std::string on = eng::engine().scenes().overlay() ? eng::engine().scenes().overlayName()
                                                              : eng::engine().scenes().currentName();
      ++touchedIn[on];
      monkey.act();
      if (monkey.exited_) {
        monkey.launch();
        if (HasFatalFailure()) return;
      }
    }
  }
  // Leave the last scene the ordinary way and let everything settle.
  child.goHome();
  monkey.ticks(600);

  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("monkey: %ld events in %.1f s, seed %u, %d launches\n", monkey.events, secs, seed, monkey.launches);
  for (const auto& [name, n] : reached) std::printf("  %-12s reached %d times, %d actions on top\n", name.c_str(), n, touchedIn[name]);
  for (const auto& entry : list) EXPECT_GT(reached[entry.name], 0) << entry.name << " never reached, seed " << seed;
  EXPECT_GE(monkey.events, target);
  EXPECT_EQ(eng::lateCallbacks(), 0) << "callbacks ran for scenes that had left, seed " << seed;

  eng::engine().shutdown();
  cm::setStore(nullptr);
  eng::setLogQuiet(false);
}

}  // namespace
