#pragma once
// On/off switch, drawn with shapes: a rounded track with a round thumb that sits at
// the left end when off (grey track, a ring mark) and at the right end when on
// (green track, a bar mark).
//
// A tap toggles it. Dragging the thumb moves it along the track; on release the
// half it ends in decides the state. A touch that begins on the switch and ends
// outside it without dragging changes nothing, and so does a cancelled touch.
// onPress runs after every change made by touch, with the state already set;
// setState changes it from code without an event.
#include <functional>
#include <memory>
#include <string>

#include "engine/display/shapes.h"

namespace eng {

struct SwitchEvent {
  std::string id;
  bool isOn = false;   // the state after the press
  bool wasOn = false;  // the state before it
};

struct SwitchSpec {
  std::string id;
  bool initialOn = false;
  float width = 64, height = 36;  // unscaled size of the track
  Color onColor = Color::rgb(0x7cc95a), offColor = Color::rgb(0xc3ccd6);
  std::function<void(const SwitchEvent&)> onPress;
};

class OnOffSwitch : public Group {
 public:
  static std::shared_ptr<OnOffSwitch> create(SwitchSpec desc);
  const char* typeName() const override { return "switch"; }
  // The state as the dump shows it.
  std::string textValue() const override { return on_ ? "on" : "off"; }
  const std::string& id() const { return spec_.id; }
  bool isOn() const { return on_; }
  void setState(bool on, bool animated = false);
  bool pressed() const { return pressed_; }
  // The thumb's centre in the switch's own units (-travel when off, +travel when on).
  float thumbX() const;
  float travel() const;
  void setEnabled(bool e) { enabled_ = e; }
  bool enabled() const { return enabled_; }
  SwitchSpec& desc() { return spec_; }

 private:
  OnOffSwitch() = default;
  bool handle(const TouchEvent& ev);
  void place(bool animated);
  void finishTouch(bool newOn);
  SwitchSpec spec_;
  std::shared_ptr<Group> onLayer_;
  std::shared_ptr<RoundedRect> hitBox_;
  std::shared_ptr<Circle> thumb_;
  bool on_ = false, pressed_ = false, dragged_ = false, enabled_ = true;
  float touchStartLocal_ = 0, thumbStart_ = 0;
};

}  // namespace eng
