#include "classes/calc_key.h"

#include <algorithm>

#include "engine/input/touch.h"
#include "engine/platform/engine.h"

namespace cm {
namespace {

constexpr float kCornerRadius = 6;
constexpr float kOutlineWidth = 2;
constexpr float kLabelSize = 52;

// The operator signs are drawn, not set in the font: the font's signs are about
// half the height of its digits and thin. Drawn as round-ended bars they stand
// as tall and as bold as the digits beside them (digits at 52 are about 38
// units tall with strokes about 7 wide).
constexpr float kSignBar = 7;
constexpr float kSignLength = 36;

std::shared_ptr<eng::RoundedRect> bar(float x, float y, float w, float h, eng::Color c, float rotation = 0) {
  auto b = eng::RoundedRect::create(x, y, w, h, std::min(w, h) / 2);
  b->fill = c;
  b->rotation = rotation;
  return b;
}

// The drawn sign for a label, or null for a label set in the font.
eng::GroupPtr drawnSign(const std::string& label, eng::Color c) {
  auto g = eng::Group::create();
  g->name = "keysign";
  const float L = kSignLength, t = kSignBar;
  if (label == "+") {
    g->insert(bar(0, 0, L, t, c));
    g->insert(bar(0, 0, t, L, c));
  } else if (label == "\u00D7") {  // ×
    g->insert(bar(0, 0, L * 1.15f, t, c, 45));
    g->insert(bar(0, 0, L * 1.15f, t, c, -45));
  } else if (label == "\u2013") {  // –
    g->insert(bar(0, 0, L, t, c));
  } else if (label == "\u00F7") {  // ÷
    g->insert(bar(0, 0, L, t, c));
    for (float y : {-12.f, 12.f}) {
      auto dot = eng::Circle::create(0, y, t * 0.68f);
      dot->fill = c;
      g->insert(dot);
    }
  } else if (label == "=") {
    g->insert(bar(0, -8, L, t, c));
    g->insert(bar(0, 8, L, t, c));
  } else {
    return nullptr;
  }
  return g;
}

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
  if (auto sign = drawnSign(label, colors.label)) {
    k->text_->isVisible = false;  // kept: the key's label, as the display tree reports it
    sign->x = labelDx;
    k->insert(sign);
  }

  // On a short screen a row is less than a finger high; the touch box
  // reaches into the gaps, and a key's own picture stays its own.
  k->touchMin = eng::kFingerTouch;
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
