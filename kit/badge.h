#pragma once
// The target badge of the counting games: the number to reach and a ring of
// stars that counts the right answers of the turn. Each game passes its values.
#include <functional>
#include <memory>

#include "engine/display/shapes.h"
#include "kit/given.h"

namespace cm {

// Every value is the game's own (its row of the badge table).
struct BadgeValues {
  Given<float> shadowRadius, discRadius;  // R1, R2
  Given<eng::Color> discFill;
  Given<int> stars;         // N
  Given<float> starScale;
  Given<float> ringRadius;  // r
  Given<int> startIndex;    // c: star i sits at angle (c - i) * 2 * 3.14 / N
  Given<float> numberSize;
  Given<eng::Color> numberColor;
  // The number's breathing pulse after a bounce.
  Given<float> pulseTo, pulseBack;
  Given<double> pulseMs;
  bool starTurns = false;   // the newest star also turns from 360 degrees
  // A number wider than this is set in a smaller size so that it stays inside
  // the disc (0: always at numberSize). For targets that grow without bound.
  float numberMaxWidth = 0;
  // The number's bounce on a right answer starts at this scale (the whole
  // badge's at 1.1 around it); a badge near a corner takes less, to stay in view.
  float numberBounceFrom = 2;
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
  // The width a number may take at rest: wider ones are narrowed to it.
  float numberRoom() const;

 private:
  // Share of the disc's diameter the number may span, clear of its rim.
  static constexpr float kNumberRoom = 0.85f;
  BadgeValues v_;
  eng::GroupPtr group_, starGroup_, numberHolder_;
  std::vector<std::shared_ptr<eng::Image>> stars_;
  std::shared_ptr<eng::Text> number_;
};

}  // namespace cm
