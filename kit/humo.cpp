#include "kit/humo.h"

#include <cmath>
#include <numbers>

#include "engine/anim/easing.h"
#include "engine/anim/tween.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"

namespace cm {
namespace {

// Like the emitters, the module seeds the shared generator from the clock when
// it is loaded; a fixed seed is left alone.
const bool g_seeded = [] {
  eng::seedRandomFromClock();
  return true;
}();

}  // namespace

namespace humo {

void emit(const TrailEmitter& e, eng::Group& group, float x, float y, const std::string& image) {
  // The draws are made in this order: distance, direction, final rotation, flight time.
  const double r = e.radiusRange;
  const int distance = eng::random(r / 4, r);
  const double direction = eng::random(e.initAngle, e.endAngle) * std::numbers::pi / 180.0;
  const float endX = static_cast<float>(x + distance * std::cos(direction));
  const float endY = static_cast<float>(y + distance * std::sin(direction));

  auto img = eng::Image::create(image);
  img->name = kSmokeName;
  img->setPos(x, y);
  group.insert(img);

  const int finalRotation = eng::random(1.0, static_cast<double>(e.particleRotation));
  img->alpha = e.initAlpha;
  img->setScale(e.initScale);
  const double d = e.particleDuration;
  const int flightMs = eng::random(d / 2, d);

  eng::NodeWeak weak = img;
  eng::tweenTo(img, {.time = static_cast<double>(flightMs),
                     .ease = eng::Ease::Linear,
                     .props = {{eng::Prop::X, endX},
                               {eng::Prop::Y, endY},
                               {eng::Prop::Rotation, static_cast<float>(finalRotation)},
                               {eng::Prop::XScale, e.endScale},
                               {eng::Prop::YScale, e.endScale},
                               {eng::Prop::Alpha, e.endAlpha}},
                     .onComplete = [weak] {
                       auto p = weak.lock();
                       if (p && p->parent()) p->removeSelf();
                     }});
}

}  // namespace humo
}  // namespace cm
