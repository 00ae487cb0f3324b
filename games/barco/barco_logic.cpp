#include "games/barco/barco_logic.h"

#include <algorithm>

#include "engine/core/random.h"

namespace cm::barco {

int nextTarget(int target, int nivel) { return target + 2 * nivel + eng::random(nivel); }

int fishValue(int target) {
  int v = eng::random(2, target + 2);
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
      bestD2 = d2;
    }
  }
  return best;
}

int largestOf(const Calc& c) { return c.op == '-' ? c.a : c.value(); }

bool castsAt(float y, bool hookBusy) { return !hookBusy && y > kCastBelowY; }

int scoreAfter(int score, bool right) { return std::clamp(score + (right ? 1 : -1), 0, kStarsToWin); }

}  // namespace cm::barco
