/*
 * Splits a wanted result n into a random calculation that gives exactly n, and builds shuffled
 * number pools. The combined draws choose between the plain ones, and the text functions turn the
 * chosen Calc into a string.
 */
#include "kit/calc_text.h"

#include <algorithm>
#include <numeric>

#include "engine/core/random.h"
#include "kit/game_frame.h"

namespace cm {

Calc drawSum(int n) {
  const int a = eng::random(n - 1);
  return {a, '+', n - a};
}

Calc drawDifference(int n, double upper) {
  const int x = eng::random(n, upper * n);
  return {x, '-', x - n};
}

Calc drawSumOrDifference(int n, double upper) {
  return eng::random(2) == 1 ? drawSum(n) : drawDifference(n, upper);
}

Calc drawAnyOperation(int n, double upper) {
  switch (eng::random(3)) {
    case 1: return drawSum(n);
    case 2: return drawDifference(n, upper);
    default: break;
  }
  // For n below 2 the bound n/2 is cut to 0; the factor stays at least 1 so
  // that nothing divides by zero.
  const int f = std::max(1, eng::random(1, std::max(1.0, n / 2.0)));
  // Integer division drops the remainder: for n = 7 and f = 2, g is 3 and 2 * 3 misses 7, so a sum
  // or difference is drawn instead.
  const int g = n / f;
  if (f * g == n) return {f, 'x', g};
  return drawSumOrDifference(n, upper);
}

std::string textoSuma(int n) { return drawSum(n).text(); }
std::string sumaOResta(int n, double upper) { return drawSumOrDifference(n, upper).text(); }
std::string operacionAlAzar(int n, double upper) { return drawAnyOperation(n, upper).text(); }

std::vector<int> shuffledPool(int first, int last) {
  std::vector<int> pool;
  // Without this check a negative count would turn into a huge size_t.
  if (last >= first) {
    pool.resize(static_cast<size_t>(last - first + 1));
    std::iota(pool.begin(), pool.end(), first);
  }
  shuffleTable(&pool);
  return pool;
}

}  // namespace cm
