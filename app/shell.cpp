#include "app/shell.h"

#include "app/journal.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "app/profiles.h"
#include "app/saved.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"

namespace cm {

Shell& shell() {
  static Shell s;
  return s;
}

void showBands(bool shown) {
  if (shell().banda1) shell().banda1->isVisible = shown;
  if (shell().banda2) shell().banda2->isVisible = shown;
}

bool onKeyEvent(const eng::KeyEvent& ev) {
  eng::log("key: ", ev.name);
  Globals& g = G();
  if (ev.name == "back" && ev.phase == "down") {
    g.downPress = true;
    return true;
  }
  if (ev.name == "back" && ev.phase == "up" && g.downPress) {
    if (g.MainMenu) eng::engine().scenes().showOverlay("exitmenu", true, eng::Effect::Fade, 200);
    return true;
  }
  return false;
}

// Development keys: "s" saves a screenshot, "q" on the menu acts like the back key.
static bool devKeys(const eng::KeyEvent& ev) {
  if (ev.phase != "down") return false;
  eng::Engine& e = eng::engine();
  if (ev.name == "s") {
    long ms = std::lround(e.now() - shell().launchMs);
    std::string file = std::to_string(e.screenW()) + "x" + std::to_string(e.screenH()) + "_" + std::to_string(ms) + ".png";
    e.saveShot(file);
    eng::log("capturando");
    return true;
  }
  if (ev.name == "q" && G().MainMenu) {
    e.scenes().showOverlay("exitmenu", true, eng::Effect::Fade, 200);
    return true;
  }
  return false;
}

// The backdrop and the side bands for the current geometry: the backdrop
// ANCHOt x 1.4 by ALTOt about the content's centre, each band as wide as the
// visible margin beside the content and beyond x = -160 and 1120.
static void placeScreenPieces() {
  const Globals& g = G();
  Shell& sh = shell();
  const float cx = g.ANCHO / 2, cy = g.ALTO / 2;
  if (sh.backdrop) {
    sh.backdrop->setPos(cx, cy);
    sh.backdrop->setWidth(g.ANCHOt * 1.4f);
    sh.backdrop->setHeight(g.ALTOt);
  }
  const float bw = std::max(0.f, (g.ANCHOt - g.ANCHO) / 2), bh = g.ALTOt;
  if (sh.banda1) {
    sh.banda1->setPos(-160 - bw / 2, cy);
    sh.banda1->setWidth(bw);
    sh.banda1->setHeight(bh);
  }
  if (sh.banda2) {
    sh.banda2->setPos(g.ANCHO + 160 + bw / 2, cy);
    sh.banda2->setWidth(bw);
    sh.banda2->setHeight(bh);
  }
}

// The screen has a new size: the geometry globals, the backdrop and the bands
// follow it, and the scene on screen (and an overlay on it) is laid out anew.
static void onScreenChanged() {
  eng::Engine& e = eng::engine();
  computeGeometry(e.screenW(), e.screenH());
  placeScreenPieces();
  e.scenes().relayout();
}

void startUp(const StartOptions& opt) {
  eng::Engine& e = eng::engine();
  eng::Device& dev = eng::device();
  Globals& g = G();
  Shell& sh = shell();
  sh.launchMs = e.now();

  // 1. Full screen without a status bar, and the screen never dims.
  dev.setStatusBarHidden(true);
  dev.setKeepAwake(true);
  // 2. Geometry.
  computeGeometry(e.screenW(), e.screenH());
  // 3. Flags.
  g.MainMenu = false;
  g.SoundOn = g.MusicOn = true;
  g.CompletaNivel = g.DesbloqueoNivel = false;
  g.lastlevelOpen = 4;
  g.nJuego = 1;
  g.muestraIntro = true;
  g.nTotJuegos = 12;
  // 4, 5. Saved settings and progress (after removing what saves cut short
  // by a kill left behind), and the progress journal.
  if (eng::TableStore* st = tableStore()) st->sweepTemporaries();
  loadProfiles();  // whose progress and journal: the child last chosen
  loadSettings();
  loadProgress();
  loadJournal();
  G().nivel = chosenNivel();
  // 6. The button click.
  sh.soundButton = eng::audio().loadSound("mp3/button.mp3");
  // 7. The black backdrop under every scene.
  sh.backdrop = eng::Rect::create(g.ANCHO / 2, g.ALTO / 2, g.ANCHOt * 1.4f, g.ALTOt);
  sh.backdrop->setFillColor(0, 0, 0);
  sh.backdrop->name = "backdrop";
  e.backdropLayer()->insert(sh.backdrop);
  e.scenes().blackBelow = true;
  // A scene is laid out for the whole screen: the band games hold their
  // frame only while they are up, and the scene that follows one (its view
  // is made before the band game's hide step runs) must not inherit it. An
  // overlay is laid out within the scene below it.
  e.scenes().onViewBuilding = [](eng::Scene& s) {
    if (!s.isOverlay()) releaseBands();
  };
  // 8. The splash.
  e.scenes().gotoScene("brivelm", eng::Effect::Fade, 300);
  // 9. The main menu 6000 ms after launch; nothing cancels it.
  {
    eng::OwnerScope app("");
    sh.memTimer = eng::timerAfter(6000, [](int) { eng::engine().scenes().gotoScene("intro", eng::Effect::Fade, 300); });
  }
  // 10. The side bands, above every scene and overlay, hidden.
  sh.banda1 = eng::Rect::create(0, 0, 0, 0);
  sh.banda2 = eng::Rect::create(0, 0, 0, 0);
  placeScreenPieces();
  for (auto* b : {&sh.banda1, &sh.banda2}) {
    (*b)->setFillColor(0, 0, 0);
    (*b)->isVisible = false;
    e.topLayer()->insert(*b);
  }
  sh.banda1->name = "banda1";
  sh.banda2->name = "banda2";
  // 11. The back key.
  e.addKeyHandler(onKeyEvent);
  // Every change of the screen's size lays the screen out again.
  e.onScreenChanged = onScreenChanged;
  // 12. Development keys, in the development build only.
  if (opt.dev || dev.environment == "simulator") {
    dev.environment = "simulator";
    e.addKeyHandler(devKeys);
  }
}

nlohmann::json dumpGlobals() { return globalsToJson(); }

}  // namespace cm
