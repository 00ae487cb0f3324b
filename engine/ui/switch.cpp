/*
 * Draws an on/off switch from stacked shapes and lets the user tap or drag it. on_ holds the
 * state; the thumb's x and the opacity of the on layer above the grey track show it, and place()
 * derives both from on_. During a drag handle() moves them directly while on_ stays as it was. A
 * held touch that ends or is cancelled goes through finishTouch(), which slides to the chosen
 * state and calls onPress only if it changed.
 */
#include "engine/ui/switch.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween.h"
#include "engine/input/touch.h"
#include "engine/ui/button.h"

namespace eng {

namespace {
constexpr double kSlideMs = 150;
// Finger travel (in the switch's own units) below which a touch counts as a tap.
constexpr float kTapSlop = 4;

Color darker(Color c, float k = 0.68f) { return {c.r * k, c.g * k, c.b * k, c.a}; }
}  // namespace

std::shared_ptr<OnOffSwitch> OnOffSwitch::create(SwitchSpec desc) {
  auto s = std::shared_ptr<OnOffSwitch>(new OnOffSwitch());
  s->spec_ = std::move(desc);
  const float w = s->spec_.width, h = s->spec_.height, r = h / 2;
  const float line = std::max(1.5f, h / 14);

  // Off: a grey track with a ring at its free (right) end.
  auto offTrack = RoundedRect::create(0, 0, w, h, r);
  offTrack->fill = s->spec_.offColor;
  offTrack->stroke = darker(s->spec_.offColor);
  offTrack->strokeWidth = line;
  offTrack->name = "switchTrack";
  s->insert(offTrack);
  // The grey track has the switch's full outline, so handle() measures taps against it.
  s->hitBox_ = offTrack;
  auto ring = Circle::create(w / 2 - r, 0, h * 0.17f);
  ring->hasFill = false;
  ring->stroke = darker(s->spec_.offColor, 0.55f);
  ring->strokeWidth = line;
  s->insert(ring);

  // On: a green track with a bar at its free (left) end, faded in over the grey one.
  s->onLayer_ = Group::create();
  s->onLayer_->name = "switchOn";
  auto onTrack = RoundedRect::create(0, 0, w, h, r);
  onTrack->fill = s->spec_.onColor;
  onTrack->stroke = darker(s->spec_.onColor);
  onTrack->strokeWidth = line;
  s->onLayer_->insert(onTrack);
  auto bar = RoundedRect::create(-w / 2 + r, 0, line * 1.6f, h * 0.38f, line * 0.8f);
  bar->fill = Color{1, 1, 1, 1};
  s->onLayer_->insert(bar);
  s->insert(s->onLayer_);

  // The thumb, white with a soft grey rim.
  s->thumb_ = Circle::create(0, 0, r - line - 1.5f);
  s->thumb_->fill = Color{1, 1, 1, 1};
  s->thumb_->stroke = Color::rgb(0x8a96a3);
  s->thumb_->strokeWidth = std::max(1.f, line * 0.6f);
  s->thumb_->name = "switchThumb";
  s->insert(s->thumb_);

  s->on_ = s->spec_.initialOn;
  s->place(false);
  s->name = s->spec_.id;

  s->touchMin = kFingerTouch;
  // A strong pointer in the switch's own closure would keep the switch alive forever.
  std::weak_ptr<OnOffSwitch> weak = s;
  s->onTouch = [weak](const TouchEvent& ev) {
    auto self = weak.lock();
    return self ? self->handle(ev) : false;
  };
  return s;
}

// How far the thumb's centre moves either way from the middle: a 60 by 30 switch gives 15, so x
// runs from -15 to 15.
float OnOffSwitch::travel() const { return spec_.width / 2 - spec_.height / 2; }

float OnOffSwitch::thumbX() const { return thumb_->x; }

void OnOffSwitch::setState(bool on, bool animated) {
  on_ = on;
  place(animated);
}

// Puts the thumb at the end of the current state and shows the matching track.
void OnOffSwitch::place(bool animated) {
  const float tx = on_ ? travel() : -travel();
  const float a = on_ ? 1.f : 0.f;
  // An earlier slide or fade still running would go on writing over the values set below.
  cancelTweensOf(thumb_.get());
  cancelTweensOf(onLayer_.get());
  if (animated) {
    tweenTo(thumb_, {.time = kSlideMs, .ease = Ease::OutQuad, .props = {{Prop::X, tx}}});
    tweenTo(onLayer_, {.time = kSlideMs, .props = {{Prop::Alpha, a}}});
  } else {
    thumb_->x = tx;
    onLayer_->alpha = a;
  }
}

void OnOffSwitch::finishTouch(bool newOn) {
  pressed_ = false;
  thumb_->setScale(1);
  bool was = on_;
  setState(newOn, true);
  // The callback comes last, when the new state is already in place. Calling setState() directly
  // does not trigger it.
  if (newOn != was && spec_.onPress) spec_.onPress({spec_.id, newOn, was});
}

bool OnOffSwitch::handle(const TouchEvent& ev) {
  if (!enabled_) return true;
  auto keep = shared_from_this();  // the press handler may remove the switch
  TouchDispatcher* d = controlDispatcher();
  // Local units keep the thumb under the finger when the switch is drawn scaled.
  const float localX = contentToLocal(ev.x, ev.y).x;
  switch (ev.phase) {
    case TouchPhase::Began:
      if (d) d->setFocus(this, ev.id);
      pressed_ = true;
      dragged_ = false;
      touchStartLocal_ = localX;
      // Stops a slide in progress, so a drag starts from where the thumb is now.
      cancelTweensOf(thumb_.get());
      thumbStart_ = thumb_->x;
      thumb_->setScale(1.1f);
      return true;
    case TouchPhase::Moved: {
      if (!pressed_) return true;
      float dx = localX - touchStartLocal_;
      // Stays set for the rest of the touch: a finger that returns to its start still ends a drag,
      // not a tap.
      if (std::fabs(dx) > kTapSlop) dragged_ = true;
      if (dragged_) {
        thumb_->x = std::clamp(thumbStart_ + dx, -travel(), travel());
        // With a travel of 15, a thumb at 0 gives 15 / 30, so the on layer is half faded in.
        onLayer_->alpha = (thumb_->x + travel()) / (2 * travel());
      }
      return true;
    }
    case TouchPhase::Ended: {
      if (d) d->setFocus(nullptr, ev.id);
      if (!pressed_) return true;
      bool newOn = on_;
      // A drag is decided by the side the thumb is on, with the exact middle counting as off. A
      // tap flips the state only if it ends within the enlarged outline.
      if (dragged_) newOn = thumb_->x > 0;
      else if (grownTo(hitBox_->contentBounds(), touchMin).contains(ev.x, ev.y)) newOn = !on_;
      finishTouch(newOn);
      return true;
    }
    case TouchPhase::Cancelled:
      if (d) d->setFocus(nullptr, ev.id);
      if (!pressed_) return true;
      // Passing the present state slides a dragged thumb back without a callback.
      finishTouch(on_);
      return true;
  }
  return true;
}

}  // namespace eng
