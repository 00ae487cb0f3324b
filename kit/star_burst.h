#pragma once
// The star burst `CirculoEstrellas`: sparkle particles from the spark emitter,
// either a ring that lights up one particle after another or one burst of 40.
// Each game passes its own values.
#include <string>

#include "engine/display/node.h"
#include "kit/given.h"

namespace cm {

// The game's own values (its row of the star burst table).
struct StarBurstValues {
  enum Form { Ring, Burst };
  Given<Form> form;
  Given<float> radiusRange;  // emitter spread
  Given<float> initScale, endScale, initAlpha, endAlpha;
  Given<float> durationBase;  // a ring particle's flight: base + perIndex * i ms; a burst's: base
  Given<std::string> imagePrefix;  // prefix .. random(3) .. ".png"
  // Ring only (a burst always has 40 particles at the point).
  int count = 0;            // K
  float distance = 0;       // d: ring radius
  float step = 0;           // w: angle between ring particles, radians
  float durationPerIndex = 0;
  // Added to what lies below: over a dark backdrop the sparkles glow as they
  // fade instead of turning grey. Normal: they fade bright over light ones.
  eng::Blend blend = eng::Blend::Normal;
};

// Emits the burst at (x, y) of `layer`.
void CirculoEstrellas(eng::Group& layer, float x, float y, const StarBurstValues& v);

}  // namespace cm
