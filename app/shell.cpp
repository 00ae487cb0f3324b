#include "app/shell.h"

#include "app/journal.h"

#include <cmath>

#include "app/globals.h"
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
  loadSettings();
  loadProgress();
  loadJournal();
  // 6. The button click.
  sh.soundButton = eng::audio().loadSound("mp3/button.mp3");
  // 7. The black backdrop under every scene.
  sh.backdrop = eng::Rect::create(g.ANCHO / 2, g.ALTO / 2,
                                  g.ANCHOt * 1.4, g.ALTOt);
  sh.backdrop->setFillColor(0, 0, 0);
  sh.backdrop->name = "backdrop";
  e.backdropLayer()->insert(sh.backdrop);
  e.scenes().blackBelow = true;
  // 8. The splash.
  e.scenes().gotoScene("brivelm", eng::Effect::Fade, 300);
  // 9. The main menu 6000 ms after launch; nothing cancels it.
  {
    eng::OwnerScope app("");
    sh.memTimer = eng::timerAfter(6000, [](int) { eng::engine().scenes().gotoScene("intro", eng::Effect::Fade, 300); });
  }
  // 10. The side bands, above every scene and overlay, hidden.
  float bw = -g.LEFT, bh = g.ALTOt, cy = g.ALTO / 2;
  sh.banda1 = eng::Rect::create(-160 - bw / 2, cy, bw, bh);
  sh.banda2 = eng::Rect::create(g.ANCHO + 160 + bw / 2, cy, bw, bh);
  for (auto* b : {&sh.banda1, &sh.banda2}) {
    (*b)->setFillColor(0, 0, 0);
    (*b)->isVisible = false;
    e.topLayer()->insert(*b);
  }
  sh.banda1->name = "banda1";
  sh.banda2->name = "banda2";
  // 11. The back key.
  e.addKeyHandler(onKeyEvent);
  // 12. Development keys, in the development build only.
  if (opt.dev || dev.environment == "simulator") {
    dev.environment = "simulator";
    e.addKeyHandler(devKeys);
  }
}

nlohmann::json dumpGlobals() { return globalsToJson(); }

}  // namespace cm
