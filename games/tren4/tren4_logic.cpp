#include "games/tren4/tren4_logic.h"

#include <charconv>
#include <cmath>

#include "engine/core/random.h"

namespace cm::tren {

int firstRange(int nivel) { return 1 + 5 * (nivel - 1); }

int nextRange(int range, int nivel) { return range + 2 * nivel; }

std::vector<int> poolFor(int range) {
  std::vector<int> pool;
  for (int v = 2; v <= range + 5; ++v) pool.push_back(v);
  return pool;
}

std::string sumText(int n) {
  const int a = eng::random(n - 1);
  return std::to_string(a) + "+" + std::to_string(n - a);
}

int sumValue(const std::string& text) {
  const auto plus = text.find('+');
  if (plus == std::string::npos || plus == 0 || plus + 1 == text.size()) return -1;
  int a = 0, b = 0;
  const char* s = text.data();
  auto ra = std::from_chars(s, s + plus, a);
  auto rb = std::from_chars(s + plus + 1, s + text.size(), b);
  if (ra.ec != std::errc() || ra.ptr != s + plus || rb.ec != std::errc() || rb.ptr != s + text.size()) return -1;
  return a + b;
}

bool dropIsRight(float x, float y, float sumX, float sumY, float radius) {
  return std::hypot(x - sumX, y - sumY) < radius;
}

}  // namespace cm::tren
