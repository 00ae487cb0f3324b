#pragma once
// One key of the calculator: a rounded face over a darker edge, with its
// label. A touch that begins on the key presses it and keeps the focus; when
// that touch ends (or is cancelled) the key is released and performs its
// action, wherever the finger is by then. Touches that began elsewhere are
// ignored, but every touch on a key is claimed.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "classes/calc_colors.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"

namespace cm {

enum class CalcAction {
  digit,
  point,
  sign,
  memclear,
  memadd,
  memsub,
  memrecall,
  clear,
  reset,
  divide,
  multiply,
  subtract,
  add,
  percent,
  result,
};

class CalcKey : public eng::Group {
 public:
  // A key of w by h units centred on its origin. `labelDx` moves the label
  // off the centre (the wide "0" key puts it over its left column).
  static std::shared_ptr<CalcKey> create(const std::string& label, CalcAction action, int digit,
                                         CalcKeyColors colors, float w, float h, float labelDx = 0);

  std::string label;
  CalcAction action = CalcAction::digit;
  int digit = 0;  // for CalcAction::digit

  // Runs when a touch that began on the key ends or is cancelled.
  std::function<void(CalcKey&)> onAction;

  void setPressed(bool pressed);
  bool pressed() const { return pressed_; }
  void setLabel(const std::string& text);

  eng::RoundedRect& face() const { return *face_; }
  eng::Text& labelText() const { return *text_; }

 private:
  CalcKey() = default;
  bool handleTouch(const eng::TouchEvent& ev);

  CalcKeyColors colors_;
  std::shared_ptr<eng::RoundedRect> edge_;  // the darker block under the face
  eng::GroupPtr top_;                       // the face, its gloss and its label
  std::shared_ptr<eng::RoundedRect> face_;
  std::shared_ptr<eng::Text> text_;
  std::set<int> touches_;  // touches that began on the key and are still down
  bool pressed_ = false;
};

}  // namespace cm
