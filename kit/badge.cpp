/*
 * Builds a round badge with a number in the middle and a ring of stars around it, and redraws it
 * from a score. The constructor makes every star at once but transparent; scoring then only
 * switches their alpha, so the score itself is kept by the caller. A turn calls setNumber first
 * and then actualizaMarcador with a bounce, because the number's breathing starts only when a
 * bounce has finished.
 */
#include "kit/badge.h"

#include <cmath>

#include "app/globals.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "kit/game_frame.h"
#include "kit/pieces.h"

namespace cm {

TargetBadge::TargetBadge(eng::Group& parent, float x, float y, BadgeValues v) : v_(std::move(v)) {
  group_ = eng::Group::create();
  group_->name = "badge";
  group_->x = x;
  group_->y = y;
  parent.insert(group_);
  auto shadow = eng::Circle::create(0, 0, v_.shadowRadius);
  shadow->fill = {0, 0, 0, 0.05f};
  group_->insert(shadow);
  auto disc = eng::Circle::create(0, 0, v_.discRadius);
  disc->fill = v_.discFill;
  disc->stroke = {0.8f, 0.8f, 0.8f, 1};
  disc->strokeWidth = 8;
  group_->insert(disc);
  starGroup_ = eng::Group::create();
  group_->insert(starGroup_);
  for (int i = 1; i <= v_.stars; ++i) {
    auto s = eng::Image::create("images/badgestar.png");
    // With startIndex 5 and 9 stars, star 5 gets angle 0 and so sits at y = +ringRadius, the
    // bottom; star 1 stands just right of the top, and the ring fills clockwise.
    float a = static_cast<float>(v_.startIndex - i) * 2 * 3.14f / static_cast<float>(v_.stars);
    s->x = v_.ringRadius * std::sin(a);
    s->y = v_.ringRadius * std::cos(a);
    s->setScale(v_.starScale);
    s->alpha = 0;
    s->name = "badgeStar" + std::to_string(i);
    starGroup_->insert(s);
    stars_.push_back(s);
  }
}

void TargetBadge::setNumber(int n) {
  // The old number hangs inside the holder, so removing the holder takes both away.
  if (numberHolder_) numberHolder_->removeSelf();
  number_ = eng::Text::create(std::to_string(n), 0, 0, "fredoka", v_.numberSize);
  // A smaller size rather than a squeeze: the bounce and the pulse set the scale.
  if (v_.numberMaxWidth > 0 && number_->width() > v_.numberMaxWidth)
    number_ = eng::Text::create(std::to_string(n), 0, 0, "fredoka",
                                v_.numberSize * v_.numberMaxWidth / number_->width());
  number_->embossed = true;
  number_->color = v_.numberColor;
  number_->name = "badgeNumber";
  // A long number is narrowed to the disc by its holder, so the bounce and the
  // breathing, which scale the number itself, keep it narrowed.
  numberHolder_ = eng::Group::create();
  numberHolder_->name = "badgeNumberFit";
  numberHolder_->insert(number_);
  const float w = number_->width();
  // A disc radius of 100 leaves room for 170, so a number 200 wide gets xScale 0.85.
  numberHolder_->xScale = w > numberRoom() ? numberRoom() / w : 1.f;
  group_->insert(numberHolder_);
}

float TargetBadge::numberRoom() const { return 2 * v_.discRadius * kNumberRoom; }

int TargetBadge::starsShown() const {
  int n = 0;
  for (auto& s : stars_) n += s->alpha > 0 ? 1 : 0;
  return n;
}

bool TargetBadge::actualizaMarcador(int s, bool bounce) {
  // The clamp keeps the index s - 1 below within the stars.
  s = std::clamp(s, 0, v_.stars.get());
  if (bounce) {
    // tweenFrom ends at the current scale, so a bounce cut short must be reset to 1 first or its
    // halfway size would stay.
    eng::cancelTweensOf(group_.get());
    group_->setScale(1);
    eng::tweenFrom(
        group_,
        {.time = 1000, .ease = eng::Ease::OutElastic, .props = {{eng::Prop::XScale, 1.1f}, {eng::Prop::YScale, 1.1f}}});
    playEffect("mp3/positive1.mp3");
    if (number_) {
      eng::cancelTweensOf(number_.get());
      number_->setScale(1);
      // setNumber may replace the number during the bounce, so the callback holds it weakly and
      // carries its own copy of the values.
      std::weak_ptr<eng::Text> weak = number_;
      BadgeValues v = v_;
      eng::tweenFrom(number_,
                     {.time = 1000,
                      .ease = eng::Ease::OutBounce,
                      .props = {{eng::Prop::XScale, v_.numberBounceFrom}, {eng::Prop::YScale, v_.numberBounceFrom}},
                      .onComplete = [weak, v] {
                        if (auto n = weak.lock()) breathe(n, v.pulseTo, v.pulseBack, v.pulseMs);
                      }});
    }
  }
  for (int i = 0; i < v_.stars; ++i) stars_[i]->alpha = i < s ? 1.f : 0.f;
  // This runs without a bounce too: after a wrong answer the last star still lit pops.
  if (s > 0) {
    auto& star = stars_[s - 1];
    eng::cancelTweensOf(star.get());
    star->setScale(v_.starScale);
    star->rotation = 0;
    std::vector<std::pair<eng::Prop, float>> from = {{eng::Prop::XScale, 1.5f}, {eng::Prop::YScale, 1.5f}};
    if (v_.starTurns) from.push_back({eng::Prop::Rotation, 360});
    eng::tweenFrom(star, {.time = 5000, .ease = eng::Ease::OutElastic, .props = from});
  }
  return s >= v_.stars;
}

}  // namespace cm
