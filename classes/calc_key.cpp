#include "classes/calc_key.h"

#include <algorithm>

#include "engine/input/touch.h"
#include "engine/platform/engine.h"

namespace cm {
namespace {

// A key is a rounded block: its face over a darker edge along its bottom, which
// the face sinks onto while the key is pressed, with a soft gloss along its top.
// The face keeps the key's colour flat where a child looks at it.
constexpr float kCornerRadius = 12;
constexpr float kOutlineWidth = 1.5f;
constexpr float kEdge = 6;           // the darker edge below the face
constexpr float kEdgeShade = 0.7f;   // the edge's colour against the face's
constexpr float kOutlineShade = 0.8f;
constexpr float kPressedDrop = 4;    // how far the face sinks when pressed
constexpr float kGlossInset = 16, kGlossHeight = 9, kGlossTop = 3;
constexpr eng::Color kGloss{1, 1, 1, 0.3f};
constexpr float kLabelSize = 60;

// The operator signs are drawn, not set in the font: the font's signs are about
// half the height of its digits and thin. Drawn as round-ended bars they stand
// as tall and as bold as the digits beside them (digits at 52 are about 38
// units tall with strokes about 7 wide).
constexpr float kSignBar = 8;
constexpr float kSignLength = 42;
// The decimal point: a round dot on the digits' baseline, as bold as their strokes.
constexpr float kPointRadius = 7.5f, kPointY = 15;

eng::Color shade(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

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
    for (float y : {-14.f, 14.f}) {
      auto dot = eng::Circle::create(0, y, t * 0.68f);
      dot->fill = c;
      g->insert(dot);
    }
  } else if (label == "=") {
    g->insert(bar(0, -9, L, t, c));
    g->insert(bar(0, 9, L, t, c));
  } else if (label == ".") {
    auto dot = eng::Circle::create(0, kPointY, kPointRadius);
    dot->fill = c;
    g->insert(dot);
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

  auto edge = eng::RoundedRect::create(0, 0, w, h, kCornerRadius);
  edge->name = "keyedge";
  edge->fill = shade(colors.key, kEdgeShade);
  k->insert(edge);
  k->edge_ = edge;

  k->top_ = eng::Group::create();
  k->top_->name = "keytop";
  k->top_->y = -kEdge / 2;
  k->insert(k->top_);
  k->face_ = eng::RoundedRect::create(0, 0, w, h - kEdge, kCornerRadius);
  k->face_->name = "keyface";
  k->face_->fill = colors.key;
  k->face_->stroke = shade(colors.key, kOutlineShade);
  k->face_->strokeWidth = kOutlineWidth;
  k->top_->insert(k->face_);
  auto gloss = eng::RoundedRect::create(0, -(h - kEdge) / 2 + kGlossTop + kGlossHeight / 2,
                                        std::max(0.f, w - 2 * kGlossInset), kGlossHeight, kGlossHeight / 2);
  gloss->name = "keygloss";
  gloss->fill = kGloss;
  k->top_->insert(gloss);

  k->text_ = eng::Text::create(label, labelDx, 0, "fredoka", kLabelSize);
  k->text_->name = "keylabel";
  k->text_->color = colors.label;
  k->text_->embossed = true;
  k->top_->insert(k->text_);
  if (auto sign = drawnSign(label, colors.label)) {
    k->text_->isVisible = false;  // kept: the key's label, as the display tree reports it
    sign->x = labelDx;
    k->top_->insert(sign);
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
  face_->stroke = shade(face_->fill, kOutlineShade);
  edge_->fill = shade(face_->fill, kEdgeShade);
  top_->y = -kEdge / 2 + (pressed ? kPressedDrop : 0);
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
