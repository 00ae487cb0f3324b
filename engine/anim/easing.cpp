/*
 * Computes the value of an easing curve at a given time. ease() first settles times at or beyond
 * either end, then picks the formula; bounce and elastic curves go to helpers, the others are
 * worked out in place. Nothing is stored between calls, and the formulas rescale their own copy of
 * t to a fraction of the duration or of half of it.
 */
#include "engine/anim/easing.h"

#include <cmath>
#include <numbers>

namespace eng {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kBack = 1.70158;  // overshoot of the back curves (about 10%)

// Four arcs of one parabola that meet at the full change. As 7.5625 is 2.75 squared, the first
// reaches 1 at t = 1/2.75; the second starts 0.5/2.75 from its low point, and 0.25 + 0.75 is 1
// again.
double outBounce(double t, double d, double b, double c) {
  t /= d;
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}

// The out curve run backwards and turned over; b is added outside so that it is not mirrored too.
double inBounce(double t, double d, double b, double c) { return c - outBounce(d - t, d, 0, c) + b; }

// Elastic curves use the default amplitude (the change itself) and period (0.3 of the
// duration, 0.45 for in-out), so the phase shift is a quarter period.
double inElastic(double t, double d, double b, double c) {
  if (t <= 0) return b;
  t /= d;
  if (t >= 1) return b + c;
  double p = d * 0.3, s = p / 4;
  // t now runs from -1 to 0 while the swing grows. At 0 the sine is -1 through the phase shift,
  // which gives b + c.
  t -= 1;
  return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
}

double outElastic(double t, double d, double b, double c) {
  if (t <= 0) return b;
  t /= d;
  if (t >= 1) return b + c;
  double p = d * 0.3, s = p / 4;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) + c + b;
}

double inOutElastic(double t, double d, double b, double c) {
  if (t <= 0) return b;
  t /= d / 2;
  if (t >= 2) return b + c;
  double p = d * (0.3 * 1.5), s = p / 4;
  // Both branches give b + c / 2 at t = 0, so the halves join.
  t -= 1;
  if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) * 0.5 + c + b;
}

}  // namespace

double ease(Ease e, double t, double d, double b, double c) {
  // Both ends are pinned: some formulas miss them by a rounding error.
  if (!(d > 0) || t >= d) return easeEnd(e, b, c);
  // The negated tests also catch NaN: a NaN duration gives the end value, a NaN time the start.
  if (!(t > 0)) return b;
  switch (e) {
    case Ease::Linear: return c * t / d + b;

    case Ease::InQuad: t /= d; return c * t * t + b;
    case Ease::OutQuad: t /= d; return -c * t * (t - 2) + b;
    case Ease::InOutQuad:
      t /= d / 2;
      if (t < 1) return c / 2 * t * t + b;
      t -= 1;
      return -c / 2 * (t * (t - 2) - 1) + b;

    // The exponential curves are pinned to their ends exactly (the formula alone
    // would miss them by 2^-10 of the change).
    case Ease::InExpo: return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
    case Ease::OutExpo: return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b;
    case Ease::InOutExpo:
      if (t == 0) return b;
      if (t == d) return b + c;
      t /= d / 2;
      if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
      return c / 2 * (2 - std::pow(2, -10 * (t - 1))) + b;

    case Ease::InElastic: return inElastic(t, d, b, c);
    case Ease::OutElastic: return outElastic(t, d, b, c);
    case Ease::InOutElastic: return inOutElastic(t, d, b, c);

    case Ease::InBounce: return inBounce(t, d, b, c);
    case Ease::OutBounce: return outBounce(t, d, b, c);
    case Ease::InOutBounce:
      // Two bounces at double speed and half height, meeting at b + c / 2.
      if (t < d / 2) return inBounce(t * 2, d, 0, c) * 0.5 + b;
      return outBounce(t * 2 - d, d, 0, c) * 0.5 + c * 0.5 + b;

    case Ease::InBack: t /= d; return c * t * t * ((kBack + 1) * t - kBack) + b;
    case Ease::OutBack: t = t / d - 1; return c * (t * t * ((kBack + 1) * t + kBack) + 1) + b;
    case Ease::InOutBack: {
      // Each half covers half the change, so the larger factor is needed to keep the overshoot
      // near 10% of the whole.
      double s = kBack * 1.525;
      t /= d / 2;
      if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
      t -= 2;
      return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
    }

    case Ease::ContinuousLoop: return b + c * (1 - std::cos(kTwoPi * t / d)) / 2;
  }
  return b + c * t / d;
}

}  // namespace eng
