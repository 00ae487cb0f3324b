#pragma once
// The calculator's display: a dark panel across the top of the visible
// screen and the number on it, white, right-aligned, in the largest size (in
// steps of 4 from 96 down to 4) at which the text fits the panel: clear of
// the home button on its left and a little above the keys.
#include <memory>
#include <string>

#include "engine/anim/timer.h"
#include "engine/display/shapes.h"

namespace cm {

struct CalcScreenLayout {
  float left = 0, top = 0;  // visible top-left corner
  float width = 960;        // the visible width
  float height = 180;       // the panel's height
  // The part of the panel's height that the device's status bar covers.
  float statusBar = 0;
  // The text stays right of this x (the home button stands left of it).
  float clearLeft = 0;
  // The text's bottom stands this far above the panel's bottom (the keys).
  float bottomMargin = 0;
};

// The height of the device's top status bar in content units: none while it
// is hidden, as the app keeps it.
float calcStatusBarHeight();

class CalcScreen : public eng::Group {
 public:
  static constexpr float kMaxFontSize = 96;
  static constexpr float kMinFontSize = 4;
  static constexpr float kFontStep = 4;
  static constexpr double kBlinkMs = 50;

  static std::shared_ptr<CalcScreen> create(const CalcScreenLayout& layout);

  // Shows a text at the largest size that fits.
  void setLabel(const std::string& text);
  const std::string& label() const { return text_->text(); }
  float fontSize() const { return text_->fontSize(); }
  // Hides the text and shows it again 50 ms later.
  void blink();
  // Stops a blink under way and shows the text.
  void stopBlink();

  eng::Text& text() const { return *text_; }

 private:
  CalcScreen() = default;
  CalcScreenLayout layout_;
  std::shared_ptr<eng::Rect> panel_;
  std::shared_ptr<eng::Text> text_;
  eng::TimerHandle blinkTimer_;
};

}  // namespace cm
