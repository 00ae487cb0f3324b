#include "engine/core/random.h"

#include <climits>
#include <cmath>
#include <ctime>

namespace eng {
namespace {

struct Shared {
  std::mt19937 engine{static_cast<uint32_t>(std::time(nullptr))};
  bool fixed = false;
};

Shared& shared() {
  static Shared s;
  return s;
}

// Truncate toward zero, then clamp to int so the conversion is always defined.
long long cutBound(double v) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(v);
  if (t < static_cast<double>(INT_MIN)) return INT_MIN;
  if (t > static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<long long>(t);
}

int drawBetween(long long lo, long long hi) {
  std::uniform_int_distribution<long long> d(lo, hi);
  return static_cast<int>(d(shared().engine));
}

}  // namespace

int random(int n) {
  if (n <= 1) return 1;
  return drawBetween(1, n);
}

int random(double m, double n) {
  long long lo = cutBound(m);
  long long hi = cutBound(n);
  if (lo > hi) std::swap(lo, hi);
  return drawBetween(lo, hi);
}

double random01() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  double v = d(shared().engine);
  // Some standard libraries can round up to exactly 1.0; keep the range half-open.
  return v < 1.0 ? v : std::nextafter(1.0, 0.0);
}

void seedRandom(uint32_t seed) {
  shared().engine.seed(seed);
  shared().fixed = true;
}

void seedRandomFromClock() {
  if (shared().fixed) return;
  shared().engine.seed(static_cast<uint32_t>(std::time(nullptr)));
}

bool randomSeedFixed() { return shared().fixed; }

std::mt19937& randomEngine() { return shared().engine; }

}  // namespace eng
