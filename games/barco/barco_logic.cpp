/*
 * Holds the game's number rules as free functions that keep no state: targets, fish values,
 * catches, lanes and scores. Apart from the two that draw random numbers, each depends on its
 * arguments alone. freeLanes tries a new swim in every lane and lets swimsMeet solve for the time
 * of meeting instead of stepping through it.
 */
#include "games/barco/barco_logic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace cm::barco {

int nextTarget(int target, int nivel) { return target + 2 * nivel + eng::random(nivel); }

int fishValue(int target) {
  int v = eng::random(2, target + 2);
  // The plain draw above can hit the target too, so this only raises its share.
  if (eng::random(3) == 1) v = target;
  return v;
}

int caughtFish(const std::vector<FishSpot>& fish, float hx, float hy) {
  int best = -1;
  float bestD2 = kCatchRadius * kCatchRadius;
  for (size_t i = 0; i < fish.size(); ++i) {
    const float dx = fish[i].x - hx, dy = fish[i].y - hy, d2 = dx * dx + dy * dy;
    if (d2 <= bestD2) {
      best = static_cast<int>(i);
      // Shrinking the limit makes every later fish match or beat the best so far.
      bestD2 = d2;
    }
  }
  return best;
}

bool swimsMeet(const Swim& a, const Swim& b, float gap, float left, float right) {
  const double end = std::min(a.ms, b.ms);
  if (end <= 0) return false;
  // d(t) = d0 + dv t is their distance apart; find where |d| < gap within [0, end].
  const double d0 = a.x - b.x, dv = static_cast<double>(a.v) - b.v;
  double t1 = 0, t2 = end;
  if (dv == 0) {
    if (std::abs(d0) >= gap) return false;
  } else {
    // With d0 = -300, dv = 0.1 and gap = 100, ta is 2000 and tb is 4000. A negative dv gives them
    // in reverse, hence the swap.
    double ta = (-gap - d0) / dv, tb = (gap - d0) / dv;
    if (ta > tb) std::swap(ta, tb);
    t1 = std::max(t1, ta);
    t2 = std::min(t2, tb);
    if (t1 >= t2) return false;
  }
  // Near each other from t1 to t2: does a's centre pass through the span then?
  const double x1 = a.x + a.v * t1, x2 = a.x + a.v * t2;
  return std::max(x1, x2) >= left && std::min(x1, x2) <= right;
}

std::vector<int> freeLanes(const std::vector<Swim>& others, Swim fresh, int lanes, float gap, float left,
                           float right) {
  std::vector<int> free;
  for (int lane = 0; lane < lanes; ++lane) {
    fresh.lane = lane;
    bool clear = true;
    for (const Swim& o : others)
      if (o.lane == lane && swimsMeet(o, fresh, gap, left, right)) clear = false;
    if (clear) free.push_back(lane);
  }
  return free;
}

int largestOf(const Calc& c) { return c.op == '-' ? c.a : c.value(); }

bool castsAt(float y, bool hookBusy) { return !hookBusy && y > kCastBelowY; }

int scoreAfter(int score, bool right) { return std::clamp(score + (right ? 1 : -1), 0, kStarsToWin); }

}  // namespace cm::barco
