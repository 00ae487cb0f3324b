/*
 * Holds the balloons game's rules as free functions without state of their own, so the caller
 * keeps the range and the rider offset and passes them back in.
 */
#include "games/globos/globos_logic.h"

#include <cmath>

#include "engine/core/random.h"
#include "kit/calc_text.h"
#include "kit/characters.h"

namespace cm::globos {

int firstRange(int nivel) { return 1 + 5 * (nivel - 1); }

int nextRange(int range, int nivel) { return range + 10 * nivel; }

std::vector<int> numberPool(int range) { return shuffledPool(2, range + 5); }

int drawRiderOffset() { return eng::random(4) - 1; }

std::string riderOf(int balloon, int offset) {
  const int place = balloon + offset;  // 1..6 for balloon 1..3, offset 0..3
  if (place < 1 || place > static_cast<int>(kStandardCharacters.size())) return kStandardCharacters[0];
  return kStandardCharacters[static_cast<size_t>(place - 1)];
}

std::string drawBalloonPicture(int balloon) {
  return "barcas/globo" + std::to_string(eng::random(0, 1) + balloon) + ".png";
}

Point restOf(int balloon, double ancho, double left) {
  static constexpr float kY[3] = {250, 280, 210};
  const int i = balloon < 1 ? 1 : balloon > 3 ? 3 : balloon;
  const double mid = ancho / 2;
  // With ancho 1280 and left -100 the balloons rest at x 290, 640 and 990: half of left goes to
  // each outer one.
  const double x = i == 1 ? mid - 300 + left / 2 : i == 2 ? mid : mid + 300 - left / 2;
  return {static_cast<float>(x), kY[i - 1]};
}

bool dropHits(float x, float y, float bx, float by) {
  // The comparison is strict: a drop exactly kDropRadius away misses.
  return std::hypot(x - bx, y - (by - kDropAbove)) < kDropRadius;
}

}  // namespace cm::globos
