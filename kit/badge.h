#pragma once
// The target badge of the counting games: the number to reach and a ring of
// stars that counts the right answers of the turn. Each game passes its values.
#include <functional>
#include <memory>

#include "engine/display/shapes.h"

namespace cm {

struct BadgeValues {
  float shadowRadius = 110, discRadius = 100;  // R1, R2
  eng::Color discFill{1, 1, 1, 0.8f};
  int stars = 9;            // N
  float starScale = 0.9f;
  float ringRadius = 90;    // r
  int startIndex = 5;       // c: star i sits at angle (c - i) * 2 * 3.14 / N
  float numberSize = 150;
  eng::Color numberColor{1, 0.6f, 0, 1};
  bool starTurns = false;   // the newest star also turns from 360 degrees
  // The number's breathing pulse after a bounce.
  float pulseTo = 1.1f, pulseBack = 1.0f;
  double pulseMs = 600;
};

class TargetBadge {
 public:
  // Builds the badge in `parent` at (x, y).
  TargetBadge(eng::Group& parent, float x, float y, BadgeValues v);
  // A new turn: the number is made again.
  void setNumber(int n);
  // Shows the score s (right answers minus wrong ones, never below 0).
  // Returns true when s has reached the number of stars.
  bool actualizaMarcador(int s, bool bounce);
  eng::Group& group() { return *group_; }
  eng::Text* number() { return number_.get(); }
  int starsShown() const;

 private:
  BadgeValues v_;
  eng::GroupPtr group_, starGroup_;
  std::vector<std::shared_ptr<eng::Image>> stars_;
  std::shared_ptr<eng::Text> number_;
};

}  // namespace cm
