/*
 * Number rules without state of their own: each function turns its arguments, and in three cases a
 * draw from the shared generator, into a result.
 */
#include "games/whack/whack_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/random.h"

namespace cm::whack {

// The draw is at least 1, so a positive nivel always raises the target: from 4 with nivel 1 it
// becomes 6 to 10.
int nextTarget(int target, int nivel) { return target + nivel + eng::random(5 * nivel); }

int signValue(int target) {
  int v = eng::random(2, target + 2);
  if (eng::random(2) == 1) v = target;
  return v;
}

int freeHole(const std::array<bool, kHoles>& up) {
  if (std::all_of(up.begin(), up.end(), [](bool u) { return u; })) return 0;
  int h = eng::random(kHoles);
  while (up[static_cast<size_t>(h - 1)]) h = eng::random(kHoles);
  return h;
}

int scoreAfter(int score, bool right) {
  return std::clamp(right ? score + 1 : score - 1, 0, kStarsToWin);
}

std::vector<int> popFrames(bool longHold) {
  std::vector<int> f = {1, 2, 3, 4};
  f.insert(f.end(), longHold ? 8 : 6, 5);
  f.insert(f.end(), {6, 7, 8, 9, 10, 1});
  return f;
}

Point butterflyAt(int k, double t, double phi) {
  struct Path {
    double p, q, m;
  };
  static constexpr Path kPaths[3] = {{10000, 10300, 1}, {16000, 30300, 1.3}, {19000, 40300, 1.4}};
  // A k outside 1 to 3 takes the nearest path instead of reading past the table.
  const Path& w = kPaths[std::clamp(k, 1, 3) - 1];
  return {512 + 1024 * std::cos(t / w.p) * std::cos(t / w.q + w.m * phi), -256 + 512 * std::sin(t / w.p + w.m * phi)};
}

int evaluate(const std::string& text) {
  // The search starts at index 1, so a leading sign is no operator: "-3+4" splits into "-3" and
  // "4" and gives 0, as does "3+4+5", whose right part is not all digits.
  const size_t at = text.find_first_of("+-x", 1);
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  const std::string l = text.substr(0, at), r = text.substr(at + 1);
  auto digits = [](const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit); };
  if (!digits(l) || !digits(r)) return 0;
  const int a = std::stoi(l), b = std::stoi(r);
  switch (text[at]) {
    case '+': return a + b;
    case '-': return a - b;
    default: return a * b;
  }
}

}  // namespace cm::whack
