/*
 * Makes an equation backwards from its result, then the disc values for its hidden number. The
 * step functions keep no state: the caller stores count, index and hidden cell and passes them
 * back in. Cells and indexes count from 1.
 */
#include "games/ecuaciones/ecuaciones_logic.h"

#include <algorithm>

#include "app/profiles.h"
#include "engine/core/random.h"

namespace cm::ecuaciones {

int firstCount(int nivel) { return 1 + 5 * (nivel - 1); }

int grownCount(int count, int nivel) { return count + 3 * nivel; }

std::vector<int> resultList(int count) {
  std::vector<int> list;
  // The list holds count + 4 values: count 1 gives 4 to 8.
  for (int n = 4; n <= count + 7; ++n) list.push_back(n);
  return list;
}

int nextIndex(int index, int count) {
  ++index;
  return index > count ? 1 : index;
}

int nextHidden(int hidden) {
  hidden += 2;
  return hidden > 5 ? 1 : hidden;
}

int Equation::number(int cell) const { return cell == 1 ? a : cell == 3 ? b : r; }

std::string Equation::cellText(int cell) const {
  switch (cell) {
    case 2: return std::string(1, op);
    case 4: return "=";
    default: return std::to_string(number(cell));
  }
}

Equation makeEquation(int r) {
  Equation e;
  e.r = r;
  if (eitherKind(SumKind::Addition, SumKind::Subtraction) == SumKind::Addition) {
    e.op = '+';
    e.a = eng::random(1, r - 1);
    e.b = r - e.a;
  } else {
    e.op = '-';
    // Integer division rounds the upper bound down: r = 5 draws a from 5 to 7, so b is 0 to 2,
    // never negative.
    e.a = eng::random(r, r * 3 / 2);
    e.b = e.a - r;
  }
  return e;
}

std::array<int, 3> answerValues(int x) {
  const int top = std::max(x, 5) * 3 / 2;
  const int first = x;
  int second = eng::random(top);
  if (second == first) ++second;
  int third = eng::random(top);
  // For x above 0 the sum exceeds both values, so it cannot clash: 4, 5 and a drawn 5 give 9,
  // which may pass top.
  if (third == first || third == second) third = first + second;
  // With a hidden 0 the sum is the second value again: take the one above it.
  if (third == second) third = second + 1;
  return {first, second, third};
}

}  // namespace cm::ecuaciones
