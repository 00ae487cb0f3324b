#pragma once
// The scenes and overlays of the app, each with the way a child reaches it
// from the main menu at rest. The scene benchmark and the monkey test both
// walk this one list; a new scene joins them by adding its line to scenes(),
// and a built game joins them through its row of the game table.
//
// Everything here works on the live display tree of the engine in this
// process: it finds nodes by name, taps their centres and lets the clock run
// through a frame callback the caller supplies (the benchmark times and draws
// each frame there; the monkey only advances).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/game_table.h"
#include "boot/registry.h"
#include "engine/anim/timer.h"
#include "engine/display/node.h"
#include "engine/platform/engine.h"
#include "engine/scene/scene.h"

namespace scenelist {

enum class StepKind {
  Tap,      // tap the named node once it is shown on screen
  Back,     // press and release the back key
  Wait,     // let the clock run
  WinTurn,  // answer the even-and-odd game's queue until the level-complete overlay shows
};

struct Step {
  StepKind kind;
  std::string node;  // Tap: the node's name
  double ms = 0;     // Wait: how long
};

struct SceneEntry {
  std::string name;          // scene or overlay name as registered
  bool overlay = false;      // shown over another scene
  std::string how;           // how a child gets there, for the reports
  std::vector<Step> route;   // from the main menu at rest
  bool atLaunch = false;     // reached only by starting the app (the splash)
};

inline std::vector<SceneEntry> makeScenes() {
  std::vector<SceneEntry> list = {
      {"brivelm", false, "shown at launch", {}, true},
      {"intro", false, "6 s after launch", {}},
      {"exitmenu", true, "back key on the menu", {{StepKind::Back}}},
      {"options", true, "options button on the menu", {{StepKind::Tap, "buttonOptions"}}},
      {"calculator", false, "calculator button on the menu", {{StepKind::Tap, "buttonCALC"}}},
  };
  for (const cm::GameRow& r : cm::gameTable()) {
    if (!cm::gameBuilt(r.number)) continue;
    const std::string button = "game" + std::to_string(r.number);
    list.push_back({r.scene, false, "game button " + std::to_string(r.number), {{StepKind::Tap, button}}});
  }
  list.push_back({"celebration", true, "win a turn of game 10",
                  {{StepKind::Tap, "game10"}, {StepKind::Wait, "", 1000}, {StepKind::WinTurn}}});
  return list;
}

inline const std::vector<SceneEntry>& scenes() {
  static const std::vector<SceneEntry> list = makeScenes();
  return list;
}

// ---------------------------------------------------------------- the tree

inline eng::Node* findNamed(eng::Node* n, const std::string& name) {
  if (!n) return nullptr;
  if (n->name == name) return n;
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (const auto& c : g->children())
      if (auto* f = findNamed(c.get(), name)) return f;
  return nullptr;
}

// A node of the overlay if one is up, else of the current scene.
inline eng::Node* findOnScreen(const std::string& name) {
  auto& m = eng::engine().scenes();
  if (m.overlay() && m.overlay()->view())
    if (auto* n = findNamed(m.overlay()->view(), name)) return n;
  if (m.current() && m.current()->view()) return findNamed(m.current()->view(), name);
  return nullptr;
}

inline eng::Vec2 centreOf(const eng::Node& n) {
  eng::Bounds b = n.contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// Shown and with its centre inside the visible part of the screen.
inline bool onScreen(const eng::Node& n) {
  if (!n.effectivelyVisible()) return false;
  eng::Vec2 c = centreOf(n);
  eng::Bounds v = eng::engine().visibleContent();
  return c.x >= v.xMin && c.x <= v.xMax && c.y >= v.yMin && c.y <= v.yMax;
}

inline bool listed(const std::string& name) {
  for (const auto& e : scenes())
    if (e.name == name) return true;
  return false;
}

inline bool sceneUp(const std::string& name) {
  auto& m = eng::engine().scenes();
  return m.currentName() == name || m.overlayName() == name;
}

// ---------------------------------------------------------------- the child

class Child {
 public:
  // frame() runs one frame: at least one tick of the clock.
  explicit Child(std::function<void()> frame) : frame_(std::move(frame)) {}

  void wait(double ms) {
    for (long n = std::lround(ms / eng::kTickMs); n > 0; --n) frame_();
  }
  void frame() { frame_(); }

  void tapAt(float x, float y) {
    eng::engine().touch(eng::TouchPhase::Began, x, y);
    frame_();
    eng::engine().touch(eng::TouchPhase::Ended, x, y);
  }
  // Waits up to `patienceMs` for the node to be on screen and at rest (a child
  // does not hit a button that is still sliding in), then taps it. With no
  // patience it taps the node wherever it is, if it is on screen.
  bool tap(const std::string& name, double patienceMs = 12000) {
    eng::Vec2 last{1e9f, 1e9f};
    for (double t = 0; t <= patienceMs; t += 100) {
      eng::Node* n = findOnScreen(name);
      if (n && onScreen(*n)) {
        eng::Vec2 c = centreOf(*n);
        if (patienceMs <= 0 || (std::fabs(c.x - last.x) < 0.5f && std::fabs(c.y - last.y) < 0.5f)) {
          tapAt(c.x, c.y);
          return true;
        }
        last = c;
      }
      wait(100);
    }
    return false;
  }
  void back() {
    eng::engine().key("back", "down");
    frame_();
    eng::engine().key("back", "up");
  }

  // Waits until `name` is up as scene or overlay and no transition runs.
  bool waitFor(const std::string& name, double patienceMs = 5000) {
    for (double t = 0; t <= patienceMs; t += eng::kTickMs) {
      if (sceneUp(name) && !eng::engine().scenes().transitioning()) return true;
      frame_();
    }
    return false;
  }

  // The front critter's number in the even-and-odd game, or 0 when there is none.
  static int frontNumber() {
    eng::Node* q = findOnScreen("queue");
    auto* g = dynamic_cast<eng::Group*>(q);
    if (!g || g->children().empty()) return 0;
    eng::Node* pic = findNamed(g->children().back().get(), "pic");
    const std::string prefix = "critter/fig";
    std::string a = pic ? pic->assetName() : "";
    if (a.rfind(prefix, 0) != 0) return 0;
    return std::atoi(a.c_str() + prefix.size());
  }
  // Presses the right arrow for the front critter; false when nothing was pressed.
  bool answerFront() {
    int n = frontNumber();
    if (n <= 0) return false;
    eng::Node* arrow = findOnScreen(n % 2 == 0 ? "buttonLeft" : "buttonRight");
    if (!arrow || !onScreen(*arrow)) return false;
    eng::Vec2 c = centreOf(*arrow);
    tapAt(c.x, c.y);
    return true;
  }
  bool winTurn(double patienceMs = 90000) {
    for (double t = 0; t <= patienceMs; t += 250) {
      if (eng::engine().scenes().overlayName() == "celebration") return true;
      answerFront();
      wait(250);
    }
    return false;
  }

  // Back to the main menu at rest, with nothing over it, from wherever the app is.
  bool goHome() {
    auto& m = eng::engine().scenes();
    for (int attempt = 0; attempt < 80; ++attempt) {
      if (m.transitioning()) {
        wait(100);
        continue;
      }
      const std::string over = m.overlayName(), cur = m.currentName();
      if (over.empty() && cur == "intro") return true;
      if (over == "options") {
        eng::Node* gate = findOnScreen("parentalGate");
        if (!(gate && gate->effectivelyVisible() && tap("gateClose", 0))) tap("buttonBack", 0);
        wait(400);
      } else if (over == "exitmenu") {
        eng::Node* gate = findOnScreen("parentalGate");
        if (!(gate && gate->effectivelyVisible() && tap("gateClose", 0))) tap("button_close", 0);
        wait(400);
      } else if (over == "grownups") {
        // A grown-up who got past the gate: answer "no" to a pending reset, then close the page.
        eng::Node* confirm = findOnScreen("confirmReset");
        if (!(confirm && confirm->effectivelyVisible() && tap("resetNo", 0))) tap("buttonBack", 0);
        wait(400);
      } else if (!over.empty()) {
        wait(500);  // the level-complete overlay closes itself
      } else if (cur == "brivelm" || cur.empty()) {
        wait(500);  // the splash leads to the menu by itself
      } else if (findOnScreen("home") || listed(cur)) {
        tap("home", 0);
        wait(800);
      } else {
        // A scene that is not the app's own (a test's stand-in) has no way
        // home for a child: leave it directly.
        m.gotoScene("intro");
        wait(100);
      }
    }
    return false;
  }

  // From the main menu at rest, follows the entry's route; true when it is up.
  bool reach(const SceneEntry& e) {
    if (e.atLaunch) return sceneUp(e.name);
    for (const Step& s : e.route) {
      bool ok = true;
      switch (s.kind) {
        case StepKind::Tap: ok = tap(s.node); break;
        case StepKind::Back: back(); break;
        case StepKind::Wait: wait(s.ms); break;
        case StepKind::WinTurn: ok = winTurn(); break;
      }
      if (!ok) return false;
    }
    return waitFor(e.name);
  }

 private:
  std::function<void()> frame_;
};

}  // namespace scenelist
