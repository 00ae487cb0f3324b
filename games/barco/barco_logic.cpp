/*
 * Stateless arithmetic for the fishing game: each function works from its arguments alone, apart
 * from the two that draw random numbers.
 */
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
  for (int i = static_cast<int>(fish.size()) - 1; i >= 0; --i) {
    const float dx = fish[static_cast<size_t>(i)].x - hx, dy = fish[static_cast<size_t>(i)].y - hy;
    // Squared distances are compared, so no root is needed: offsets of 60 and 80 give 10000,
    // exactly the limit, and still catch.
    if (dx * dx + dy * dy <= kCatchRadius * kCatchRadius) return i;
  }
  return -1;
}

int largestOf(const Calc& c) { return c.op == '-' ? c.a : c.value(); }

bool castsAt(float y, bool hookBusy) { return !hookBusy && y > kCastBelowY; }

int scoreAfter(int score, bool right) { return std::clamp(score + (right ? 1 : -1), 0, kStarsToWin); }

}  // namespace cm::barco
