/*
 * Holds the one Globals instance and derives the visible area from the screen's pixel size.
 * computeGeometry fills the eight geometry fields; holdToBands and releaseBands then move only
 * LEFT and RIGHT, working from ANCHO and ANCHOt, so the geometry must be up to date before either
 * is called. globalsToJson copies values out and changes nothing.
 */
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
  // Ten significant digits without trailing zeros: 1280 stays "1280", and a third shows as
  // 0.3333333333.
  std::ostringstream s;
  s << std::setprecision(10) << v;
  return s.str();
}

}  // namespace

void computeGeometry(int screenW, int screenH, bool logged) {
  Globals& g = G();
  if (screenW <= 0 || screenH <= 0) {
    screenW = 960;
    screenH = 720;
  }
  // Letterboxing scales the content to fit the screen whole, so the visible
  // area is the content area widened along whichever axis has room to spare.
  // Worked out in double, kept in the display's float.
  const double w = screenW, h = screenH, ancho = 960, alto = 720;
  double anchoT = ancho, altoT = alto;
  // The two ratios are compared by cross-multiplying. For 1280 x 720, 921600 >= 691200, so anchoT
  // = 720 * 1280 / 720 = 1280, which gives LEFT -160 and RIGHT 1120 while TOP stays 0.
  if (w * alto >= h * ancho) {  // 4:3 or wider
    anchoT = alto * w / h;
  } else {  // narrower than 4:3
    altoT = ancho * h / w;
  }
  const double left = (ancho - anchoT) / 2, top = (alto - altoT) / 2;
  const double values[8] = {ancho, alto, anchoT, altoT, left, ancho - left, top, alto - top};
  float* fields[8] = {&g.ANCHO, &g.ALTO, &g.ANCHOt, &g.ALTOt, &g.LEFT, &g.RIGHT, &g.TOP, &g.BOTTOM};
  const char* names[8] = {"ANCHO=", "ALTO=", "ANCHOt=", "ALTOt=", "LEFT=", "RIGHT=", "TOP=", "BOTTOM="};
  for (int i = 0; i < 8; ++i) {
    *fields[i] = static_cast<float>(values[i]);
    if (logged) eng::log(names[i], number(values[i]));
  }
}

void holdToBands() {
  Globals& g = G();
  // LEFT is 0 or negative, so -160 or more means the visible area already fits between the bands.
  if (g.LEFT >= -160) return;
  g.LEFT = -160;
  g.RIGHT = g.ANCHO - g.LEFT;
}

void releaseBands() {
  Globals& g = G();
  g.LEFT = (g.ANCHO - g.ANCHOt) / 2;
  g.RIGHT = g.ANCHO - g.LEFT;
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
      {"VoiceOn", g.VoiceOn},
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
