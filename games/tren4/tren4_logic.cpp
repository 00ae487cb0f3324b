/*
 * Turns nivel into a growing range, and the range into a turn's numbers.
 */
#include "games/tren4/tren4_logic.h"

#include "kit/calc_text.h"

namespace cm::tren {

int firstRange(int nivel) { return 1 + 5 * (nivel - 1); }

int nextRange(int range, int nivel) { return range + 2 * nivel; }

std::vector<int> poolFor(int range) {
  std::vector<int> pool;
  // Inclusive bound: range 3 gives 2 to 8.
  for (int v = 2; v <= range + 5; ++v) pool.push_back(v);
  return pool;
}

// Keep these bounds equal to poolFor's.
std::vector<int> drawPool(int range) { return shuffledPool(2, range + 5); }

}  // namespace cm::tren
