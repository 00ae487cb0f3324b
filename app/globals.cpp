#include "app/globals.h"

#include <iomanip>
#include <sstream>

#include "engine/core/log.h"

namespace cm {

Globals& G() {
  static Globals g;
  return g;
}

void resetGlobals() { G() = Globals{}; }

namespace {

std::string number(double v) {
  std::ostringstream s;
  s << std::setprecision(10) << v;
  return s.str();
}

}  // namespace

void computeGeometry(int screenW, int screenH) {
  Globals& g = G();
  g.ANCHO = 960;
  g.ALTO = 720;
  if (screenW <= 0 || screenH <= 0) {
    screenW = 960;
    screenH = 720;
  }
  // Letterboxing scales the content to fit the screen whole, so the visible
  // area is the content area widened along whichever axis has room to spare.
  const double w = screenW, h = screenH;
  if (w * g.ALTO >= h * g.ANCHO) {  // 4:3 or wider
    g.ALTOt = g.ALTO;
    g.ANCHOt = g.ALTO * w / h;
  } else {  // narrower than 4:3
    g.ANCHOt = g.ANCHO;
    g.ALTOt = g.ANCHO * h / w;
  }
  g.LEFT = (g.ANCHO - g.ANCHOt) / 2;
  g.RIGHT = g.ANCHO - g.LEFT;
  g.TOP = (g.ALTO - g.ALTOt) / 2;
  g.BOTTOM = g.ALTO - g.TOP;

  eng::log("ANCHO=", number(g.ANCHO));
  eng::log("ALTO=", number(g.ALTO));
  eng::log("ANCHOt=", number(g.ANCHOt));
  eng::log("ALTOt=", number(g.ALTOt));
  eng::log("LEFT=", number(g.LEFT));
  eng::log("RIGHT=", number(g.RIGHT));
  eng::log("TOP=", number(g.TOP));
  eng::log("BOTTOM=", number(g.BOTTOM));
}

nlohmann::json globalsToJson() {
  const Globals& g = G();
  return {
      {"ANCHO", g.ANCHO},
      {"ALTO", g.ALTO},
      {"ANCHOt", g.ANCHOt},
      {"ALTOt", g.ALTOt},
      {"LEFT", g.LEFT},
      {"RIGHT", g.RIGHT},
      {"TOP", g.TOP},
      {"BOTTOM", g.BOTTOM},
      {"MainMenu", g.MainMenu},
      {"SoundOn", g.SoundOn},
      {"MusicOn", g.MusicOn},
      {"CompletaNivel", g.CompletaNivel},
      {"DesbloqueoNivel", g.DesbloqueoNivel},
      {"muestraIntro", g.muestraIntro},
      {"downPress", g.downPress},
      {"nivel", g.nivel},
      {"lastlevelOpen", g.lastlevelOpen},
      {"nJuego", g.nJuego},
      {"nTotJuegos", g.nTotJuegos},
      {"TablaLEADER", g.TablaLEADER},
  };
}

}  // namespace cm
