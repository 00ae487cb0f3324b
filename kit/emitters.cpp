#include "kit/emitters.h"

#include <memory>

#include "engine/anim/easing.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"

namespace cm {
namespace {

// Each emitter module seeds the shared generator from the clock when it is
// loaded. A fixed seed (tests, the driver's --seed) is left alone.
const bool g_seeded = [] {
  eng::seedRandomFromClock();
  return true;
}();

using Kind = Emitter::Kind;

// The pop sounds that are loaded once and held for the run. They are loaded at
// the first emit rather than with the record, which a scene may make before the
// audio device is open.
const eng::SoundPtr& balloonPop() {
  static const eng::SoundPtr s = eng::audio().loadSound("mp3/balloon_explota.mp3");
  return s;
}
const eng::SoundPtr& bubblePop() {
  static const eng::SoundPtr s = eng::audio().loadSound("mp3/pop1.mp3");
  return s;
}

void playPop(Kind kind) {
  switch (kind) {
    case Kind::Hearts:
      // A fresh choice of the three pops at every pop.
      eng::audio().play(eng::audio().loadSound("mp3/pop" + std::to_string(eng::random(3)) + ".mp3"));
      break;
    case Kind::Balloons: eng::audio().play(balloonPop()); break;
    case Kind::Bubbles: eng::audio().play(bubblePop()); break;
    case Kind::Plain: break;
  }
}

const char* nodeName(Kind kind) {
  switch (kind) {
    case Kind::Hearts: return kHeartName;
    case Kind::Balloons: return kBalloonName;
    case Kind::Bubbles: return kBubbleName;
    case Kind::Plain: break;
  }
  return kParticleName;
}

// Claims every phase that reaches the (visible) particle; a touch that ends
// over it pops it. Invisible, it no longer passes the hit test.
void attachPop(const std::shared_ptr<eng::Image>& img, Kind kind) {
  eng::NodeWeak weak = img;
  img->touchMin = eng::kFingerTouch;  // a small particle still takes a finger
  img->onTouch = [weak, kind](const eng::TouchEvent& ev) {
    auto self = weak.lock();
    if (!self || !self->isVisible) return false;
    if (ev.phase == eng::TouchPhase::Ended) {
      self->onTouch = nullptr;  // the dispatcher runs a copy, so this is safe here
      self->isVisible = false;
      playPop(kind);
    }
    return true;
  };
}

void emitParticle(Kind kind, const Emitter& e, eng::Group& group, float x, float y, const std::string& image) {
  // The draws are made in this order: start x, start y, end x, end y,
  // [tint r, g, b], final rotation.
  const double r = e.radiusRange;
  const int startX = eng::random(x - r / 4, x + r / 4);
  const int startY = eng::random(y - r / 4, y + r / 4);
  const int endX = eng::random(x - r, x + r);
  const int endY = eng::random(y - r, y + r);

  auto img = eng::Image::create(image);
  img->name = nodeName(kind);
  img->blend = e.blend;
  img->fade = e.fade;
  img->setPos(static_cast<float>(startX), static_cast<float>(startY));
  group.insert(img);

  if (kind == Kind::Hearts) {
    const float red = eng::random(100, 255) / 255.f;
    const float green = eng::random(200, 255) / 255.f;
    const float blue = eng::random(200, 255) / 255.f;
    img->tint = {red, green, blue, 1};
  }
  if (kind != Kind::Plain) attachPop(img, kind);

  const int finalRotation = eng::random(1.0, static_cast<double>(e.particleRotation));
  img->alpha = e.initAlpha;
  img->setScale(e.initScale);
  img->rotation = 0;

  eng::NodeWeak weak = img;
  eng::tweenTo(img, {.time = e.particleDuration,
                     .ease = eng::Ease::OutQuad,
                     .props = {{eng::Prop::X, static_cast<float>(endX)},
                               {eng::Prop::Y, static_cast<float>(endY)},
                               {eng::Prop::Rotation, static_cast<float>(finalRotation)},
                               {eng::Prop::XScale, e.endScale},
                               {eng::Prop::YScale, e.endScale},
                               {eng::Prop::Alpha, e.endAlpha}},
                     .onComplete = [weak] {
                       auto p = weak.lock();
                       if (p && p->parent()) p->removeSelf();
                     }});
}

}  // namespace

namespace emitter {
void emit(const Emitter& e, eng::Group& group, float x, float y, const std::string& image) {
  if (e.kind == Kind::Balloons) balloonPop();
  if (e.kind == Kind::Bubbles) bubblePop();
  emitParticle(e.kind, e, group, x, y, image);
}
}  // namespace emitter

}  // namespace cm
