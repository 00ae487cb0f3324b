#pragma once
// Particle emitters: short-lived bursts of images for rewards and explosions.
//
// An emitter is only a record of parameters. Each emit() call creates one image
// in the given group near (x, y) and flies it, in one quadratic ease-out tween,
// to a random point within the record's radius while it scales, fades and
// turns; at the end of the flight the particle removes itself. A burst is one
// record and a loop of emit() calls.
//
// The record's kind says what the particles are:
//   Plain     plain particles
//   Hearts    hearts tinted a random pastel colour, popped by a touch
//   Balloons  balloons popped by a touch
//   Bubbles   soap bubbles popped by a touch
//
// A touchable particle claims every touch that reaches it while it is visible.
// When a touch ends over it (wherever it began) it stops listening, turns
// invisible, plays its pop sound whatever the sound setting, and goes on with
// its flight unseen until it is removed like any other.
//
// Particles refer to the record by value and to themselves weakly: the record
// may be dropped at once, and a particle whose group goes away with its scene
// ends silently.
#include <string>

#include "engine/display/node.h"

namespace cm {

// The parameters of a burst, written with their names:
//   Emitter{.radiusRange = 150, .particleRotation = 360, .initScale = 0.1f, ...}
struct Emitter {
  enum Kind { Plain, Hearts, Balloons, Bubbles };
  float radiusRange = 0;       // start within a quarter of it, end within all of it, on each axis
  float particleRotation = 1;  // final rotation: a whole number of degrees from 1 to this
  float initScale = 1;         // scale when created (both axes)
  float endScale = 1;          // scale at the end of the flight
  float initAlpha = 1;         // opacity when created
  float endAlpha = 1;          // opacity at the end of the flight
  float particleDuration = 0;  // length of the flight, ms
  // How the particles are drawn: added to what lies below, a sparkle stays
  // bright as it fades over any backdrop instead of darkening with it.
  eng::Blend blend = eng::Blend::Normal;
  // How a normally blended particle fades: Bright keeps a star yellow and a
  // heart pink over green, blue or white backdrops until it thins out.
  eng::Fade fade = eng::Fade::Plain;
  Kind kind = Plain;
};

// Name given to the particle nodes of each module (they show in dumps).
inline constexpr const char* kParticleName = "particle";
inline constexpr const char* kHeartName = "heart";
inline constexpr const char* kBalloonName = "balloon";
inline constexpr const char* kBubbleName = "bubble";

namespace emitter {
// One particle of `image` (a logical name such as "brillo2.png") in `group`,
// around (x, y) in the group's coordinates. Hearts pop with one of
// "mp3/pop1.mp3" .. "mp3/pop3.mp3", drawn and loaded at each pop; balloons
// with "mp3/balloon_explota.mp3" and bubbles with "mp3/pop1.mp3", each loaded
// once for the run.
void emit(const Emitter& e, eng::Group& group, float x, float y, const std::string& image);
}  // namespace emitter

}  // namespace cm
