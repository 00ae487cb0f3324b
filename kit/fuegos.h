#pragma once
// Fireworks between turns: 20 pairs of plain particles, each particle at its
// own random point of the content area (x from 1 to ANCHO, y from 1 to ALTO):
// one of "images/particle0.png" .. "images/particle4.png" and one of
// "images/brillo1.png" .. "images/brillo3.png". A scene calls it several times
// in a row from a repeating timer, always into a group of its own view.
#include "engine/display/node.h"
#include "kit/emitters.h"

namespace cm {

inline constexpr int kFuegosPairs = 20;

// The fireworks record that the scenes share but for its spread: up to two
// turns, 0.4 -> 1.5 in scale, 0.8 -> 0 in opacity, over 2000 ms.
Emitter fuegosEmitter(float radiusRange);

// One burst into `layer` (the scene's effects group). With raiseLayer the
// layer is first brought to the front of its parent, so the burst covers the
// rest of the scene.
void fuegos(eng::Group& layer, const Emitter& record, bool raiseLayer = false);

// The group of `layer` the bursts fly in (made on first use): drawn at half
// the screen's resolution and stretched over it, since fifteen bursts of
// swelling, fading sparkles at full resolution lay many screens of pixels.
eng::Group& fuegosLayer(eng::Group& layer);
inline constexpr float kFuegosResolution = 0.5f;

}  // namespace cm
