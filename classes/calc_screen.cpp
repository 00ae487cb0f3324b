#include "classes/calc_screen.h"

#include <algorithm>

#include "classes/calc_colors.h"
#include "engine/core/device.h"

namespace cm {
namespace {

// The text's right edge, as a fraction of the visible width from its left.
constexpr float kRightEdge = 0.95f;
// A phone's status bar in content units (about 20 points at the scale a
// phone gives the 720-unit-high content), for when it is showing.
constexpr float kShownStatusBar = 40;
constexpr float kRimHeight = 6;
constexpr eng::Color kCalcPanelRim{0.1f, 0.1f, 0.1f, 1};

}  // namespace

float calcStatusBarHeight() { return eng::device().statusBarHidden ? 0.f : kShownStatusBar; }

std::shared_ptr<CalcScreen> CalcScreen::create(const CalcScreenLayout& layout) {
  auto s = std::shared_ptr<CalcScreen>(new CalcScreen());
  s->layout_ = layout;
  s->name = "display";

  s->panel_ = eng::Rect::create(layout.left + layout.width / 2, layout.top + layout.height / 2, layout.width,
                                layout.height);
  s->panel_->name = "displaypanel";
  s->panel_->fill = kCalcPanel;
  s->insert(s->panel_);
  // The panel is a screen set into the calculator: a darker rim along its
  // bottom edge.
  auto rim = eng::Rect::create(layout.left + layout.width / 2, layout.top + layout.height - kRimHeight / 2,
                               layout.width, kRimHeight);
  rim->name = "displayrim";
  rim->fill = kCalcPanelRim;
  s->insert(rim);

  s->text_ = eng::Text::create("0", layout.left + kRightEdge * layout.width,
                               layout.top + layout.height - layout.bottomMargin, "fredoka", kMaxFontSize);
  s->text_->name = "displaytext";
  s->text_->color = kCalcPanelText;
  s->text_->align = eng::TextAlign::Right;
  s->text_->setAnchor(1, 1);  // bottom-right corner just above the panel's bottom, right of centre
  s->insert(s->text_);
  s->setLabel("0");
  return s;
}

void CalcScreen::setLabel(const std::string& text) {
  text_->setText(text);
  const float right = layout_.left + kRightEdge * layout_.width;
  const float maxW = right - std::max(layout_.left, layout_.clearLeft);
  const float maxH = layout_.height - layout_.bottomMargin - layout_.statusBar;
  float size = kMaxFontSize;
  text_->setFontSize(size);
  while ((text_->width() > maxW || text_->height() > maxH) && size > kMinFontSize) {
    size -= kFontStep;
    text_->setFontSize(size);
  }
}

void CalcScreen::blink() {
  stopBlink();
  text_->isVisible = false;
  std::weak_ptr<eng::Text> weak = text_;
  blinkTimer_ = eng::timerAfter(kBlinkMs, [weak](int) {
    if (auto t = weak.lock()) t->isVisible = true;
  });
}

void CalcScreen::stopBlink() {
  if (blinkTimer_) eng::cancel(blinkTimer_);
  blinkTimer_ = {};
  text_->isVisible = true;
}

}  // namespace cm
