#pragma once
// Image button: a default image, a pressed image shown while the finger is on it,
// an optional label. It acts on release: onRelease runs when a touch that began on
// the button ends over it. A touch that began elsewhere and passes over the
// button or ends on it is not the button's: it neither presses nor releases it,
// and goes on to whatever lies below.
#include <functional>
#include <optional>
#include <string>

#include "engine/display/shapes.h"

namespace eng {

struct ButtonSpec {
  std::string defaultFile, overFile;
  float width = 0, height = 0;  // 0: the image's own size
  std::string label, font = "fredoka";
  float fontSize = 24;
  Color labelDefault{1, 1, 1, 1}, labelOver{0.8f, 0.8f, 0.8f, 1};
  float labelYOffset = 0;
  // Squeeze the label horizontally so it fits in this fraction of the width (0: never).
  float labelFit = 0.9f;
  std::string id;
  std::function<void(const std::string& id)> onPress, onRelease;
};

class ImageButton : public Group {
 public:
  static std::shared_ptr<ImageButton> create(ButtonSpec desc);
  const char* typeName() const override { return "button"; }
  std::string assetName() const override { return spec_.defaultFile; }
  std::string textValue() const override { return spec_.label; }
  const std::string& id() const { return spec_.id; }
  bool pressed() const { return pressed_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool enabled() const { return enabled_; }
  void setLabel(const std::string& l);
  Text* labelNode() const { return label_.get(); }
  // The press and release handlers may be replaced after creation.
  ButtonSpec& desc() { return spec_; }

 private:
  ImageButton() = default;
  bool handle(const TouchEvent& ev);
  void showPressed(bool p);
  void fitLabel();
  ButtonSpec spec_;
  std::shared_ptr<Image> up_, over_;
  std::shared_ptr<Text> label_;
  bool pressed_ = false, enabled_ = true;
  std::optional<int> touch_;  // the touch that began on the button, while it lasts
};

}  // namespace eng
