#include "kit/star_burst.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "kit/emitters.h"

namespace cm {

void CirculoEstrellas(eng::Group& layer, float x, float y, const StarBurstValues& v) {
  auto image = [&] { return v.imagePrefix.get() + std::to_string(eng::random(3)) + ".png"; };
  // The sparkles fade over the game's own backdrop: bright, so they stay white
  // and gold over grass, water or sky instead of taking on its colour. Each
  // sparkle of a ring is given its own rotation and flight.
  auto sparkle = [&v](float duration) {
    Emitter e{.radiusRange = v.radiusRange,
              .particleRotation = static_cast<float>(eng::random(720)),
              .initScale = v.initScale,
              .endScale = v.endScale,
              .initAlpha = v.initAlpha,
              .endAlpha = v.endAlpha,
              .particleDuration = duration};
    e.fade = eng::Fade::Bright;
    e.blend = v.blend;
    return e;
  };
  if (v.form.get() == StarBurstValues::Burst) {
    const Emitter e = sparkle(v.durationBase);
    for (int i = 0; i < 40; ++i) emitter::emit(e, layer, x, y, image());
    return;
  }
  if (v.count <= 0) eng::log("star burst: a ring of no particles");
  for (int i = 1; i <= v.count; ++i) {
    const Emitter e = sparkle(v.durationBase + v.durationPerIndex * i);
    float a = static_cast<float>(i) * v.step;
    emitter::emit(e, layer, x + v.distance * std::sin(a), y + v.distance * std::cos(a), image());
  }
}

}  // namespace cm
