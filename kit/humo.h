#pragma once
// Smoke trails: a steady stream of single particles, each sent from one fixed
// point in a direction within a cone (the boat's funnel smoke, the train's
// puffs). Same interface as the emitters of kit/emitters.h, with a directional
// flight: the particle starts exactly at the emission point and flies, at
// constant speed, a random distance from a quarter of radiusRange to all of it,
// in a random whole-degree direction from initAngle to endAngle, for a random
// time from half of particleDuration to all of it.
//
// Angles are on the screen, where y grows downward: 0 degrees points right,
// 90 down, 270 straight up, 300 up and to the right.
#include <string>

#include "engine/display/node.h"

namespace cm {

// The parameters of a trail, written with their names:
//   TrailEmitter{.initAngle = 270, .endAngle = 300, .radiusRange = 200, ...}
struct TrailEmitter {
  float initAngle = 270;       // first bound of the direction, degrees
  float endAngle = 270;        // second bound, not below initAngle
  float radiusRange = 0;       // longest flight; the shortest is a quarter of it
  float particleRotation = 1;  // final rotation: a whole number of degrees from 1 to this
  float initScale = 1;
  float endScale = 1;
  float initAlpha = 1;
  float endAlpha = 1;
  float particleDuration = 0;  // longest flight time, ms; the shortest is half of it
};

inline constexpr const char* kSmokeName = "smoke";

namespace humo {
// One particle of `image` in `group` at (x, y), flying off along the cone.
void emit(const TrailEmitter& e, eng::Group& group, float x, float y, const std::string& image);
}  // namespace humo

}  // namespace cm
