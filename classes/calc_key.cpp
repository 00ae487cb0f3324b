#include "classes/calc_key.h"

#include "engine/platform/engine.h"

namespace cm {
namespace {

constexpr float kCornerRadius = 6;
constexpr float kOutlineWidth = 2;
constexpr float kLabelSize = 52;

}  // namespace

std::shared_ptr<CalcKey> CalcKey::create(const std::string& label, CalcAction action, int digit,
                                         CalcKeyColors colors, float w, float h, float labelDx) {
  auto k = std::shared_ptr<CalcKey>(new CalcKey());
  k->label = label;
  k->action = action;
  k->digit = digit;
  k->colors_ = colors;
  k->name = "key:" + label;

  k->face_ = eng::RoundedRect::create(0, 0, w, h, kCornerRadius);
  k->face_->name = "keyface";
  k->face_->fill = colors.key;
  k->face_->stroke = kCalcKeyOutline;
  k->face_->strokeWidth = kOutlineWidth;
  k->insert(k->face_);

  k->text_ = eng::Text::create(label, labelDx, 0, "fredoka", kLabelSize);
  k->text_->name = "keylabel";
  k->text_->color = colors.label;
  k->insert(k->text_);

  std::weak_ptr<CalcKey> weak = k;
  k->onTouch = [weak](const eng::TouchEvent& ev) {
    auto self = weak.lock();
    return self ? self->handleTouch(ev) : true;
  };
  return k;
}

void CalcKey::setPressed(bool pressed) {
  pressed_ = pressed;
  face_->fill = pressed ? calcPressedColor(colors_.key) : colors_.key;
}

void CalcKey::setLabel(const std::string& text) {
  label = text;
  name = "key:" + text;
  text_->setText(text);
}

bool CalcKey::handleTouch(const eng::TouchEvent& ev) {
  auto keep = shared_from_this();  // the action may rebuild the screen
  eng::TouchDispatcher& touches = eng::engine().touches();
  switch (ev.phase) {
    case eng::TouchPhase::Began:
      touches_.insert(ev.id);
      setPressed(true);
      touches.setFocus(this, ev.id);
      break;
    case eng::TouchPhase::Moved:
      break;
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled:
      // A touch that began elsewhere and ends here is not a press of this key.
      if (touches_.erase(ev.id) == 0) break;
      if (touches_.empty()) setPressed(false);
      touches.setFocus(nullptr, ev.id);
      if (onAction) onAction(*this);
      break;
  }
  return true;
}

}  // namespace cm
