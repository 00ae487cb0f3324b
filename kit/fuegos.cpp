#include "kit/fuegos.h"

#include <string>

#include "app/globals.h"
#include "engine/core/random.h"

namespace cm {

Emitter fuegosEmitter(float radiusRange) {
  Emitter e = Emitter{.radiusRange = radiusRange,
                      .particleRotation = 720,
                      .initScale = 0.4f,
                      .endScale = 1.5f,
                      .initAlpha = 0.8f,
                      .endAlpha = 0,
                      .particleDuration = 2000};
  // Stars and sparkles fade over the game's backdrop in their own colours.
  e.fade = eng::Fade::Bright;
  return e;
}

void fuegos(eng::Group& layer, const Emitter& record, bool raiseLayer) {
  if (raiseLayer && layer.parent()) layer.toFront();
  const double w = G().ANCHO, h = G().ALTO;
  for (int i = 0; i < kFuegosPairs; ++i) {
    // Each particle draws its point, then its picture, then its own flight.
    int x = eng::random(1, w);
    int y = eng::random(1, h);
    emitter::emit(record, layer, static_cast<float>(x), static_cast<float>(y),
                  "images/particle" + std::to_string(eng::random(0, 4)) + ".png");
    x = eng::random(1, w);
    y = eng::random(1, h);
    emitter::emit(record, layer, static_cast<float>(x), static_cast<float>(y),
                  "images/brillo" + std::to_string(eng::random(3)) + ".png");
  }
}

}  // namespace cm
