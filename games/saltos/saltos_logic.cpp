/*
 * Draws a turn's numbers and works out how the fox's speed answers to the hurdle ahead; drawTurn
 * reorders the caller's list in place and needs six entries in it.
 */
#include "games/saltos/saltos_logic.h"

#include "app/profiles.h"
#include "engine/core/random.h"
#include "kit/game_frame.h"

namespace cm::saltos {

std::vector<int> numberList(int nivel) {
  std::vector<int> out;
  for (int n = 3; n <= 2 + 10 * nivel; ++n) out.push_back(n);
  return out;
}

int drawRightLane(int previous) {
  int r = eng::random(kLanes);
  if (r == previous) r = eng::random(kLanes);
  return r;
}

Calc expression(int n) {
  Calc c;
  if (eitherKind(SumKind::Addition, SumKind::Subtraction) == SumKind::Addition) {
    c.sum = true;
    c.a = eng::random(1, n - 1);
    c.b = n - c.a;
  } else {
    c.sum = false;
    c.a = eng::random(n, n * 3 / 2);
    c.b = c.a - n;
  }
  return c;
}

Turn drawTurn(std::vector<int>& list, int previousRight) {
  shuffleTable(&list);
  Turn t;
  t.rightLane = drawRightLane(previousRight);
  t.target = list[static_cast<size_t>(t.rightLane - 1)];
  // Distinct list entries keep these values off the target, so just one lane is right.
  for (int k = 0; k < kLanes; ++k) t.lanes[static_cast<size_t>(k)] = expression(list[static_cast<size_t>(3 + k)]);
  t.lanes[static_cast<size_t>(t.rightLane - 1)] = expression(t.target);
  return t;
}

float speedAfterJump(float v) {
  if (v < kTopSpeed) v += kSpeedStep;
  if (v < kBaseSpeed) v = kBaseSpeed;
  return v;
}

FoxAtHurdle foxAtHurdle(float v, float d, bool rightLane) {
  FoxAtHurdle r{v, false, false};
  const bool near = d > 0 && d <= kReach;
  if (near && !rightLane) {
    // Zero at d = 50, negative nearer than that.
    r.v = v * (d - kBrakeGap) / kReach;
    r.standby = true;
  } else if (near && rightLane) {
    r.jump = true;
  }
  // Comes after the braking: 3 at d = 105 brakes to 1.5, then rises to 2; from 100 down the fox
  // can stop.
  if (d > kCrawlFrom && r.v < kCrawlSpeed) r.v = kCrawlSpeed;
  return r;
}

}  // namespace cm::saltos
