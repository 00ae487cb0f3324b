// The monkey: random taps, drags, held and two-finger touches and back-key
// presses at random moments, over every scene and overlay of the app, each
// reached from the main menu the way a child gets there (bench/scene_list.h).
// It runs the real app in this process on a logic-only engine. Nothing may
// crash, and nothing a scene started may run after the scene has left.
//
// CM_MONKEY_SEED sets the seed (printed at the start, so a failing run can be
// repeated); CM_MONKEY_EVENTS the number of events.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "boot/scenes.h"
#include "bench/scene_list.h"
#include "engine/anim/timer.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/driver.h"
#include "engine/platform/engine.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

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
  cmtest::prepareRun(seed, "en-US");
  Monkey monkey(seed, dir);
  monkey.launch();
  eng::resetLateCallbacks();
  scenelist::Child child([&monkey] { monkey.frame(); });

  std::map<std::string, int> reached, touchedIn;
  const auto& list = scenelist::scenes();
  reached[list.front().name] = 1;  // the splash is up at launch
  // Play the splash too, before the menu takes over.
  for (int i = 0; i < 40; ++i) monkey.act();

  // The time is spread evenly: the next scene visited is always the one that
  // has had the fewest actions on top so far, and a visit ends soon after the
  // child has left it (what it led to gets a few actions too).
  std::map<std::string, long> onTarget;
  int failedReaches = 0;
  while (monkey.events < target && failedReaches < 20) {
    const scenelist::SceneEntry* pickEntry = &list.front();
    for (const auto& e : list)
      if (onTarget[e.name] < onTarget[pickEntry->name]) pickEntry = &e;
    const scenelist::SceneEntry& entry = *pickEntry;
    if (entry.atLaunch) {
      monkey.launch();  // the child opens the app again
      if (HasFatalFailure()) return;
    } else {
      if (!child.goHome()) {
        ADD_FAILURE() << "no way back to the menu from " << eng::engine().scenes().currentName() << " / "
                      << eng::engine().scenes().overlayName() << " (seed " << seed << ")";
        monkey.launch();
        ++failedReaches;
        continue;
      }
      // A tap that lands while the menu still moves can miss: a child tries again.
      bool there = false;
      std::string where;
      for (int attempt = 0; attempt < 3 && !there; ++attempt) {
        there = (attempt == 0 || child.goHome()) && child.reach(entry);
        if (!there)
          where += " [" + eng::engine().scenes().currentName() + "/" + eng::engine().scenes().overlayName() + "]";
      }
      if (!there) {
        ADD_FAILURE() << "could not reach " << entry.name << " (" << entry.how << "), seed " << seed << ", ended on"
                      << where;
        ++failedReaches;
        onTarget[entry.name] += 900;  // do not insist on it for the rest of the run
        continue;
      }
    }
    ++reached[entry.name];
    // A burst of random play. An exit through the exit overlay ends the app,
    // and the child opens it again.
    int afterLeaving = 0;
    for (int i = 0; i < 900 && monkey.events < target && afterLeaving < 20; ++i) {
      const std::string on = eng::engine().scenes().overlay() ? eng::engine().scenes().overlayName()
                                                              : eng::engine().scenes().currentName();
      ++touchedIn[on];
      if (on == entry.name) ++onTarget[entry.name];
      else ++afterLeaving;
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
  for (const auto& [name, n] : reached)
    std::printf("  %-12s reached %d times, %ld actions on top when visited, %d in all\n", name.c_str(), n,
                onTarget[name], touchedIn[name]);
  for (const auto& entry : list) EXPECT_GT(reached[entry.name], 0) << entry.name << " never reached, seed " << seed;
  // Every scene had a fair part of the play: at least a quarter of what the
  // most played one had.
  long most = 0;
  for (const auto& entry : list) most = std::max(most, onTarget[entry.name]);
  for (const auto& entry : list)
    EXPECT_GE(onTarget[entry.name], most / 4) << entry.name << " had only " << onTarget[entry.name]
                                              << " actions on top (most: " << most << "), seed " << seed;
  EXPECT_GE(monkey.events, target);
  EXPECT_EQ(eng::lateCallbacks(), 0) << "callbacks ran for scenes that had left, seed " << seed;

  cmtest::endRun();
}

// Blind random play as script lines: touches anywhere in the visible area
// (content x from left to right), drags, the back key now and then, waits.
struct BlindPlay {
  int left = -160, right = 1120;
  int longestPause = 3000;  // the odd pause, in ms
  int gap = 120;            // the wait after each action, at most
  bool backKey = true;
  int shotEvery = 0;  // a "shot" line every so many actions (0: none)
};

// Appends play until `events` touch and key events are in `script`.
long blindPlay(std::vector<std::string>& script, std::mt19937& rng, long events, const BlindPlay& p) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  long made = 0, actions = 0;
  while (made < events) {
    const int x = pick(p.left, p.right), y = pick(0, 720), r = pick(1, 100);
    if (r <= 55) {
      script.push_back("tap " + std::to_string(x) + " " + std::to_string(y));
      ++made;
    } else if (r <= 85) {
      script.push_back("down " + std::to_string(x) + " " + std::to_string(y));
      for (int k = pick(1, 6); k > 0; --k) {
        script.push_back("wait " + std::to_string(pick(0, 50)));
        script.push_back("move " + std::to_string(x + pick(-200, 200)) + " " + std::to_string(y + pick(-200, 200)));
        ++made;
      }
      script.push_back("up " + std::to_string(x + pick(-200, 200)) + " " + std::to_string(y + pick(-200, 200)));
      made += 2;
    } else if (r <= 87 && p.backKey) {
      script.push_back("key back");
      ++made;
    } else {
      script.push_back("wait " + std::to_string(pick(100, p.longestPause)));
    }
    script.push_back("wait " + std::to_string(pick(0, p.gap)));
    if (p.shotEvery > 0 && actions % p.shotEvery == 0) script.push_back("shot monkey.png");
    ++actions;
  }
  return actions;
}

// Runs the app on a script, without the sanitizer build's leak check: its
// stop-the-world step can crash at exit while the software GL driver's threads
// wind down; these runs are for memory errors while playing and drawing
// (leaks are checked by the in-process tests).
cmtest::AppRun runWithoutLeakCheck(const std::vector<std::string>& script, const cmtest::AppOptions& o) {
  const char* was = std::getenv("ASAN_OPTIONS");
  const std::string saved = was ? was : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string("detect_leaks=0") : saved + ":detect_leaks=0").c_str(), 1);
  cmtest::AppRun r = cmtest::runApp(script, o);
  if (was) setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  return r;
}

std::string tailOf(const std::string& console) {
  return console.size() > 4000 ? console.substr(console.size() - 4000) : console;
}

// A share of the monkey's play through the driver of the real app, with the
// renderer on (offscreen): blind random touches anywhere on the screen, the
// back key now and then, and a screenshot every few dozen actions so every
// screen it wanders into is drawn; one run draws every frame as a device
// would. Under the sanitizer build this is where a fault in drawing would show.
TEST(Monkey, BlindPlayThroughTheDriverWithRendering) {
  const unsigned seed = static_cast<unsigned>(envNumber("CM_MONKEY_SEED", 20261223));
  const long actions = static_cast<long>(envNumber("CM_MONKEY_DRIVER_ACTIONS", 1500));
  std::mt19937 rng(seed);
  for (const char* size : {"1280x720", "2340x1080"}) {
    // Content coordinates of the visible area: 960 x 720 centred, wider or taller screens see more.
    const bool wide = std::string(size) == "2340x1080";
    BlindPlay play;
    play.left = wide ? -300 : -160;
    play.right = wide ? 1260 : 1120;
    play.shotEvery = 40;
    std::vector<std::string> script = {"wait 6500"};
    blindPlay(script, rng, actions, play);
    script.push_back("quit");
    cmtest::AppOptions o;
    o.size = size;
    o.seed = seed;
    cmtest::AppRun r = runWithoutLeakCheck(script, o);
    EXPECT_EQ(r.exitCode, 0) << size << ", seed " << seed << "\n" << tailOf(r.console);
  }

  // Every frame drawn while the time goes on (the splash's fade, the menu's
  // and the games' animations, transitions, overlays), not only at "shot".
  BlindPlay drawn;
  drawn.left = 0;
  drawn.right = 960;
  drawn.longestPause = 1000;
  drawn.gap = 60;
  std::vector<std::string> script = {"wait 6500"};
  blindPlay(script, rng, static_cast<long>(envNumber("CM_MONKEY_FRAMES_EVENTS", 400)), drawn);
  script.push_back("dump");
  script.push_back("quit");
  cmtest::AppOptions o;
  o.size = "960x720";
  o.seed = seed;
  o.renderFrames = true;
  cmtest::AppRun r = runWithoutLeakCheck(script, o);
  EXPECT_EQ(r.exitCode, 0) << "every frame drawn, seed " << seed << "\n" << tailOf(r.console);
}

// A few hundred thousand events in one process, from one generated script
// larger than the usual cap: whatever builds up over a long play (textures,
// sounds, nodes, timers) has the time to. The back key is left out, so the
// blind child never leaves the app through the exit overlay and the whole
// script runs; its last line's dump shows that it did.
TEST(Monkey, ALongBlindPlayInOneProcess) {
  const unsigned seed = static_cast<unsigned>(envNumber("CM_MONKEY_SEED", 20261223)) + 1;
  const long events = static_cast<long>(envNumber("CM_MONKEY_LONG_EVENTS", 300000));
  std::mt19937 rng(seed);
  BlindPlay play;
  play.backKey = false;
  play.gap = 20;
  play.longestPause = 2000;
  play.shotEvery = 20000;
  std::vector<std::string> script = {"wait 6500"};
  blindPlay(script, rng, events, play);
  script.push_back("dump");
  script.push_back("quit");
  size_t bytes = 0;
  for (const auto& l : script) bytes += l.size() + 1;
  cmtest::AppOptions o;
  o.seed = seed;
  o.longScript = bytes > eng::kMaxScriptBytes;
  cmtest::AppRun r = runWithoutLeakCheck(script, o);
  ASSERT_EQ(r.exitCode, 0) << events << " events, seed " << seed << "\n" << tailOf(r.console);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_TRUE(r.dumps[0].contains("scene")) << "the script ran to its last line";
  std::printf("long monkey: %ld events, %zu script bytes, %.0f s of play\n", events, bytes,
              r.dumps[0].value("time", 0.0) / 1000);
}

}  // namespace
