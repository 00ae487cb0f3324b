#include "kit/calc_text.h"

#include <algorithm>
#include <numeric>

#include "app/profiles.h"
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
  // Only the kinds the child is given; with both, one draw of random(2).
  return eitherKind(SumKind::Addition, SumKind::Subtraction) == SumKind::Addition ? drawSum(n)
                                                                                  : drawDifference(n, upper);
}

namespace {

// A product f x g = n with f drawn among the divisors of n up to n/2 (1 always
// is one), for a child given products only.
Calc drawExactProduct(int n) {
  std::vector<int> factors;
  for (int f = 1; f <= std::max(1, n / 2); ++f)
    if (n % f == 0) factors.push_back(f);
  const int f = factors[static_cast<size_t>(eng::random(static_cast<int>(factors.size())) - 1)];
  return {f, 'x', n / f};
}

}  // namespace

Calc drawAnyOperation(int n, double upper) {
  const bool add = kindAllowed(SumKind::Addition), sub = kindAllowed(SumKind::Subtraction),
             mul = kindAllowed(SumKind::Product);
  if (!mul) return drawSumOrDifference(n, upper);
  if (!add && !sub) return n >= 1 ? drawExactProduct(n) : drawSum(n);
  // With every kind on: random(3) as always; otherwise one of the two allowed.
  const int r = add && sub ? eng::random(3) : eng::random(2) == 1 ? (add ? 1 : 2) : 3;
  switch (r) {
    case 1: return drawSum(n);
    case 2: return drawDifference(n, upper);
    default: break;
  }
  // For n below 2 the bound n/2 is cut to 0; the factor stays at least 1 so
  // that nothing divides by zero.
  const int f = std::max(1, eng::random(1, std::max(1.0, n / 2.0)));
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
