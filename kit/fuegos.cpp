/*
 * Scatters one burst over the content area by drawing random points and passing each to
 * emitter::emit, inside a child group that is found by name in the caller's group or made there on
 * first use. The record is only read, so a caller can build it once with fuegosEmitter and reuse
 * it for a whole row of bursts.
 */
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

eng::Group& fuegosLayer(eng::Group& layer) {
  // The group is looked up among the children on each call, not kept in a static, so each effects
  // group gets its own. A child of that name that is not a Group is passed over.
  for (const auto& c : layer.children())
    if (c->name == "fuegos")
      if (auto* g = dynamic_cast<eng::Group*>(c.get())) return *g;
  auto g = eng::Group::create();
  g->name = "fuegos";
  g->resolution = kFuegosResolution;
  layer.insert(g);
  return *g;
}

void fuegos(eng::Group& effects, const Emitter& record, bool raiseLayer) {
  if (raiseLayer && effects.parent()) effects.toFront();
  eng::Group& layer = fuegosLayer(effects);
  // Within the effects group the burst goes over its siblings, whatever raiseLayer says.
  layer.toFront();
  const double w = G().ANCHO, h = G().ALTO;
  for (int i = 0; i < kFuegosPairs; ++i) {
    // Each particle draws its point, then its picture, then its own flight.
    int x = eng::random(1, w);
    int y = eng::random(1, h);
    // random(0, 4) includes both ends and gives 0 to 4, while the one-argument random(3) below
    // counts from 1 and gives 1 to 3, matching the picture names.
    emitter::emit(record, layer, static_cast<float>(x), static_cast<float>(y),
                  "images/particle" + std::to_string(eng::random(0, 4)) + ".png");
    x = eng::random(1, w);
    y = eng::random(1, h);
    emitter::emit(record, layer, static_cast<float>(x), static_cast<float>(y),
                  "images/brillo" + std::to_string(eng::random(3)) + ".png");
  }
}

}  // namespace cm
