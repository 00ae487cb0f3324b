#pragma once
// Easing curves in the Penner form f(t, d, b, c): t is the time into the motion,
// d its duration, b the start value and c the change (end = b + c).
namespace eng {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InExpo, OutExpo, InOutExpo,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  InBack, OutBack, InOutBack,
  // There and back over one duration: b at t = 0, b + c at t = d/2, b again at t = d.
  // b + c * (1 - cos(2*pi*t/d)) / 2: a sine wave with zero speed at both ends and at
  // the turn, so a repeated loop joins its cycles without a jolt.
  ContinuousLoop,
};

// The value of curve `e` at time t. t is clamped to [0, d], and the ends are exact:
// b at t = 0, easeEnd at t = d. A duration d <= 0 gives the end at once.
double ease(Ease e, double t, double d, double b, double c);

// The value at which a tween using `e` from b by c ends: b for ContinuousLoop, b + c otherwise.
inline double easeEnd(Ease e, double b, double c) { return e == Ease::ContinuousLoop ? b : b + c; }

}  // namespace eng
