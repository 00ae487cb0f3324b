#pragma once
// The real app in the test's own process on a logic-only engine, brought to
// the main menu at rest, with a stand-in level-complete overlay that does
// nothing (so the home button is free while a game waits for its next turn).
// Scenario tests of a game derive their fixture from it and add the touches
// their game needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "kit/show_me.h"
#include "scenes/celebration.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"

namespace cmtest {

// How the app in the test's process is started: its screen, with or without a renderer.
struct InProcessScreen {
  int w = 1280, h = 720;
  bool noRenderer = true;
  bool headless = false;  // the device's headless flag
};

class StandInOverlay : public eng::Scene {};

class InProcessApp : public ::testing::Test {
 protected:
  // Starts the app with the seed, documents in a fresh scratch folder, and
  // lets it run until the menu is at rest.
  void startApp(unsigned seed, const std::string& scratch, double menuReadyMs, InProcessScreen screen = {}) {
    dir_ = scratchDir(scratch);
    prepareRun(seed);
    eng::device().headless = screen.headless;
    eng::EngineConfig cfg = logicOnly(screen.w, screen.h);
    cfg.noRenderer = screen.noRenderer;
    ASSERT_TRUE(launchApp(cfg, dir_, [this] {
      cm::showMeOn() = showMe_;
      eng::engine().scenes().registerScene("celebration", [] { return std::make_unique<StandInOverlay>(); });
    }));
    eng::engine().advance(menuReadyMs);
    ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  }
  // The "show me" hand, off unless a test turns it on before startApp.
  bool showMe_ = false;
  void TearDown() override { endRun(); }
  // The first node of that name under n, depth first.
  static eng::Node* find(eng::Node* n, const std::string& name) {
    if (!n) return nullptr;
    if (n->name == name) return n;
    if (auto* g = dynamic_cast<eng::Group*>(n))
      for (auto& c : g->children())
        if (auto* f = find(c.get(), name)) return f;
    return nullptr;
  }
  // A node of the current scene's view.
  static eng::Node* inView(const std::string& name) {
    auto* s = eng::engine().scenes().current();
    return s ? find(s->view(), name) : nullptr;
  }
  static eng::Vec2 centre(const eng::Node* n) {
    eng::Bounds b = n->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
  // A finger that goes down and up at once at p.
  static void touchAt(eng::Vec2 p, int finger = 0) {
    eng::engine().touch(eng::TouchPhase::Began, p.x, p.y, finger);
    eng::engine().touch(eng::TouchPhase::Ended, p.x, p.y, finger);
  }
  // A tap on the centre of a node, which must be there.
  static void tap(const eng::Node* n, int finger = 0) {
    ASSERT_NE(n, nullptr);
    touchAt(centre(n), finger);
  }
  // The real level-complete overlay in place of the stand-in, from the next win on.
  static void useRealCelebration() {
    eng::engine().scenes().registerScene("celebration", [] { return std::make_unique<cm::CelebrationScene>(); });
  }
  // Runs the app frame by frame until the overlay on screen starts to leave
  // (it is no longer the overlay, its view still fades); false when it has
  // not within maxMs.
  static bool untilOverlayLeaves(double maxMs) {
    auto& e = eng::engine();
    for (double t = 0; t < maxMs && !e.scenes().overlayName().empty(); t += eng::kTickMs) e.advance(eng::kTickMs);
    return e.scenes().overlayName().empty() && e.overlayLayer()->numChildren() > 0;
  }
  // The turns the games have begun ("nuevoturno" in the console log).
  static int turnsLogged() {
    int n = 0;
    for (const auto& l : eng::logLines()) n += l == "nuevoturno";
    return n;
  }
  // The sounds played so far whose name starts with `name` ("mp3/pop").
  static int played(const std::string& name) { return countStartingWith(eng::audio().playLog(), "played " + name); }
  // Taps the game's home button and waits out the change to the main menu,
  // which must then show.
  static void goHome() {
    tap(inView("home"));
    eng::engine().advance(600);
    ASSERT_EQ(eng::engine().scenes().currentName(), "intro");
  }
  // Taps game button `game` of the menu and waits `enterMs` for its scene, which must then show.
  static void enterGame(int game, const std::string& scene, double enterMs) {
    tap(inView("game" + std::to_string(game)));
    eng::engine().advance(enterMs);
    ASSERT_EQ(eng::engine().scenes().currentName(), scene);
  }

  std::filesystem::path dir_;
};

}  // namespace cmtest
