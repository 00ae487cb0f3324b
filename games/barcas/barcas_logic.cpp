/*
 * Works out a turn's numbers, boat places and drop test without keeping state: the caller's count
 * sets the range of boat numbers, and each number becomes a calculation.
 */
#include "games/barcas/barcas_logic.h"

#include <cmath>

#include "engine/core/random.h"
#include "kit/characters.h"
#include "kit/game_frame.h"

namespace cm::barcas {

namespace {
constexpr int kLowest = 4;          // the smallest boat number
constexpr int kAboveCount = 7;      // the largest is count + 7
constexpr int kCountStart = 1, kCountPerLevel = 5, kGrowthPerLevel = 3;
constexpr double kDifferenceUpper = 1.5;
constexpr float kBoatSpread = 300, kBoatHalfWidth = 220;
constexpr std::array<float, 3> kBoatY = {520, 430, 310};
constexpr float kNumberX = 70, kDeliverDistance = 100;
}  // namespace

int firstCount(int nivel) { return kCountStart + kCountPerLevel * (nivel - 1); }

int grownCount(int count, int nivel) { return count + kGrowthPerLevel * nivel; }

// Even at count 1 the pool is 4 to 8, five numbers for three boats.
std::vector<int> numberList(int count) { return shuffledPool(kLowest, count + kAboveCount); }

std::array<int, 3> servingOrder() {
  std::vector<int> order = {1, 2, 3};
  shuffleTable(&order);
  return {order[0], order[1], order[2]};
}

// Clamping `first` to 1..4 keeps the zero-based indexes within 0..5; 4 gives entries 3, 4 and 5.
std::array<std::string, 3> passengers(int first) {
  const int f = first < 1 ? 1 : first > 4 ? 4 : first;
  std::array<std::string, 3> out;
  for (int i = 0; i < 3; ++i) out[static_cast<size_t>(i)] = kStandardCharacters[static_cast<size_t>(f - 1 + i)];
  return out;
}

int drawFirstPassenger() { return eng::random(4); }

// With ancho 960 and left 0, boat 1 would stand at 180, so the max moves it in to 220.
float boatX(int i, float ancho, float left) {
  const float mid = ancho / 2;
  switch (i) {
    case 1: return std::max(mid - kBoatSpread + left / 2, left + kBoatHalfWidth);
    case 2: return mid;
    default: return std::min(mid + kBoatSpread - left / 2, ancho - left - kBoatHalfWidth);
  }
}

// An index outside 1..3 takes the nearest boat's height.
float boatY(int i) { return kBoatY[static_cast<size_t>(i < 1 ? 0 : i > 3 ? 2 : i - 1)]; }

Calc calculation(int n) { return drawSumOrDifference(n, kDifferenceUpper); }

int largestOf(const Calc& c) { return c.op == '-' ? c.a : c.value(); }

// The limit is strict: 60 across and 80 down from the number is exactly 100, a miss.
bool delivered(float itemX, float itemY, float boatX, float boatY) {
  return std::hypot(itemX - (boatX + kNumberX), itemY - boatY) < kDeliverDistance;
}

}  // namespace cm::barcas
