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

// Draws are made here from the engine's raw 32-bit outputs, not through the
// standard library's distributions: mt19937's outputs are fixed by the
// standard, but how a distribution maps them is each library's own, and one
// seed must play the same turns in every build (native and web).
uint32_t next32() { return static_cast<uint32_t>(shared().engine()); }

// Uniform in [0, span) for 1 <= span <= 2^32, by rejection: outputs at or
// above the largest multiple of span are drawn again, so no value is favoured.
uint64_t below(uint64_t span) {
  constexpr uint64_t kOutputs = uint64_t{1} << 32;
  const uint64_t limit = kOutputs - kOutputs % span;
  for (;;) {
    const uint64_t x = next32();
    if (x < limit) return x % span;
  }
}

int drawBetween(long long lo, long long hi) {
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;  // at most 2^32
  return static_cast<int>(lo + static_cast<long long>(below(span)));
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
  // 53 random bits from two outputs (27 + 26), exactly representable, < 1.
  const uint64_t a = next32() >> 5;
  const uint64_t b = next32() >> 6;
  return static_cast<double>((a << 26) | b) * 0x1.0p-53;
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

}  // namespace eng
