/*
 * Turns positions, screen edges and counts passed in by the caller into the planes game's next
 * values. Nothing is kept between calls except the shared generator's state, so the caller stores
 * the target, cloud column and hits. Heights grow downwards, so subtracting lifts a plane.
 */
#include "games/aviones/aviones_logic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace cm::aviones {

namespace {
constexpr float kHitDistance = 50;
constexpr float kNose = 100;
constexpr float kPilotBelow = 150, kPilotStep = 80;
constexpr float kPlayerAbove = 100, kPlayerStep = 30;
constexpr float kTurn = 50;
constexpr int kColumnStep = 200, kColumnRandom = 50, kColumnRestart = 50;
constexpr float kColumnRightMargin = 100;
}  // namespace

int grownTarget(int target, int nivel) { return target + 2 + eng::random(3 * nivel); }

int cloudValue(int target) {
  int v = eng::random(2, target + 2);
  if (eng::random(3) == 1) v = target;
  return v;
}

float nextColumn(float x, float left, float right) {
  x += static_cast<float>(kColumnStep + eng::random(kColumnRandom));
  // With edges 0 and 1280, a column passing 1180 restarts near the left, using a second draw.
  if (x > right - kColumnRightMargin) x = left + static_cast<float>(kColumnRestart + eng::random(kColumnRandom));
  return x;
}

float noseY(float y, float scale) { return y - kNose * scale; }

bool touches(float cloudX, float cloudY, float noseX, float noseY) {
  return std::hypot(cloudX - noseX, cloudY - noseY) < kHitDistance;
}

float pilotY(float alto, int aciertos) { return alto + kPilotBelow - kPilotStep * static_cast<float>(aciertos); }

float pilotYInView(float top, float bottom, int aciertos) {
  constexpr float kHalfPlane = 130, kHighest = 200;
  // With top 0 and bottom 720, no hits give 590, four give 270, and five stop at 200 instead of
  // 190.
  return std::max(top + kHighest, bottom - kHalfPlane - kPilotStep * static_cast<float>(aciertos));
}

void keepApart(float& x1, float y1, float& x2, float y2, float apart, float clearY, float left, float right) {
  if (std::abs(y1 - y2) >= clearY || std::abs(x1 - x2) >= apart) return;
  // At equal x the higher plane goes left, so the pair still separates.
  const bool oneLeft = x1 < x2 || (x1 == x2 && y1 <= y2);
  // Clamping the midpoint keeps both planes inside; right - left must be at least `apart`, as
  // std::clamp needs ordered bounds.
  float mid = std::clamp((x1 + x2) / 2, left + apart / 2, right - apart / 2);
  (oneLeft ? x1 : x2) = mid - apart / 2;
  (oneLeft ? x2 : x1) = mid + apart / 2;
}

int afterWrong(int aciertos) { return aciertos > 1 ? aciertos - 1 : aciertos; }

int scoreAfterWrong(int s) { return s > 0 ? s - 1 : 0; }

float playerY(float alto, int s) { return alto - kPlayerAbove - kPlayerStep * static_cast<float>(s); }

Heading headingFor(float dx) {
  if (dx > kTurn) return Heading::Right;
  if (dx < -kTurn) return Heading::Left;
  return Heading::Straight;
}

float keepOnScreen(float x, float left, float right, float margin) {
  // The visible width must be at least twice the margin.
  return std::clamp(x, left + margin, right - margin);
}

int largestOf(const Calc& c) { return std::max({c.a, c.b, c.value()}); }

}  // namespace cm::aviones
