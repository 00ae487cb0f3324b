#pragma once
// The star burst `CirculoEstrellas`: sparkle particles from the spark emitter,
// either a ring that lights up one particle after another or one burst of 40.
// Each game passes its own values.
#include <string>

#include "engine/display/node.h"

namespace cm {

struct StarBurstValues {
  enum Form { Ring, Burst } form = Ring;
  int count = 30;           // K: particles of a ring; a burst always has 40
  float distance = 50;      // d: ring radius
  float step = 7.2f;        // w: angle between ring particles, radians
  float radiusRange = 10;   // emitter spread
  float initScale = 0.1f, endScale = 0.7f, initAlpha = 1, endAlpha = 0;
  float durationBase = 10;  // a ring particle's flight: base + perIndex * i ms
  float durationPerIndex = 30;
  std::string imagePrefix = "brillo";  // "brillo" .. random(3) .. ".png"
};

// Emits the burst at (x, y) of `layer`.
void CirculoEstrellas(eng::Group& layer, float x, float y, const StarBurstValues& v);

}  // namespace cm
