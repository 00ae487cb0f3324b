/*
 * Builds a button from one or two images and an optional label, and turns touches into press and
 * release callbacks. create() routes onTouch to handle(), which remembers the id of the touch that
 * began here and takes the dispatcher's focus for it until it ends or is cancelled. showPressed()
 * keeps pressed_, the pictures and the label colour in step.
 */
#include "engine/ui/button.h"

#include "engine/input/touch.h"

namespace eng {

std::shared_ptr<ImageButton> ImageButton::create(ButtonSpec desc) {
  auto b = std::shared_ptr<ImageButton>(new ImageButton());
  b->spec_ = std::move(desc);
  auto& s = b->spec_;
  b->up_ = s.width > 0 ? Image::create(s.defaultFile, s.width, s.height) : Image::create(s.defaultFile);
  b->insert(b->up_);
  if (!s.overFile.empty()) {
    b->over_ = s.width > 0 ? Image::create(s.overFile, s.width, s.height) : Image::create(s.overFile);
    b->over_->isVisible = false;
    b->insert(b->over_);
  }
  if (!s.label.empty()) b->setLabel(s.label);
  // A finger's width at least, however small the picture.
  b->touchMin = kFingerTouch;
  // The closure is stored in the button itself, so a strong pointer would keep the button alive
  // forever.
  std::weak_ptr<ImageButton> weak = b;
  b->onTouch = [weak](const TouchEvent& ev) {
    auto self = weak.lock();
    return self ? self->handle(ev) : false;
  };
  return b;
}

void ImageButton::setLabel(const std::string& l) {
  spec_.label = l;
  if (!label_) {
    label_ = Text::create(l, 0, spec_.labelYOffset, spec_.font, spec_.fontSize);
    label_->color = spec_.labelDefault;
    insert(label_);
  } else {
    label_->setText(l);
  }
  fitLabel();
}

void ImageButton::fitLabel() {
  if (!label_ || spec_.labelFit <= 0) return;
  float w = up_ ? up_->width() : 0;
  float lw = label_->width();
  // A label 240 wide on a picture 200 wide with labelFit 0.9 gets 180 / 240 = 0.75.
  label_->xScale = (w > 0 && lw > w * spec_.labelFit) ? w * spec_.labelFit / lw : 1.f;
}

void ImageButton::showPressed(bool p) {
  pressed_ = p;
  if (over_) {
    over_->isVisible = p;
    up_->isVisible = !p;
  }
  if (label_) label_->color = p ? spec_.labelOver : spec_.labelDefault;
}

bool ImageButton::handle(const TouchEvent& ev) {
  // A disabled button still claims the touch, so it does not reach what lies below.
  if (!enabled_) return true;
  // A handler may drop the last outside reference to the button.
  auto keep = shared_from_this();
  // Only the touch that began here moves, presses or releases the button.
  if (ev.phase != TouchPhase::Began && touch_ != ev.id) return false;
  Bounds b = grownTo(up_ ? up_->contentBounds() : contentBounds(), touchMin);
  bool inside = b.contains(ev.x, ev.y);
  switch (ev.phase) {
    case TouchPhase::Began:
      touch_ = ev.id;
      if (TouchDispatcher* d = controlDispatcher()) d->setFocus(this, ev.id);
      showPressed(true);
      if (spec_.onPress) spec_.onPress(spec_.id);
      return true;
    case TouchPhase::Moved:
      showPressed(inside);
      return true;
    case TouchPhase::Ended: {
      // Read before showPressed(false) clears it. The touch and focus are released before
      // onRelease runs, so the handler finds the button idle.
      bool was = pressed_;
      touch_.reset();
      showPressed(false);
      if (TouchDispatcher* d = controlDispatcher()) d->setFocus(nullptr, ev.id);
      if (was && inside && spec_.onRelease) spec_.onRelease(spec_.id);
      return true;
    }
    case TouchPhase::Cancelled:
      touch_.reset();
      showPressed(false);
      if (TouchDispatcher* d = controlDispatcher()) d->setFocus(nullptr, ev.id);
      return true;
  }
  return true;
}

}  // namespace eng
