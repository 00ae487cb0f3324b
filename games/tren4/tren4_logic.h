#pragma once
// The number rules of the train game, free of any display: the range that
// grows with every turn, the pool the four wagons draw from, the sum shown on
// a wagon and the drop test.
#include <string>
#include <vector>

namespace cm::tren {

// The range R before the first turn of a run: 1 + 5 (nivel - 1).
int firstRange(int nivel);
// R at the start of a turn: the range before it plus 2 nivel.
int nextRange(int range, int nivel);
// The pool of a turn with range R: 2, 3, ..., R + 5 (R + 4 values), in order.
std::vector<int> poolFor(int range);

// The sum written on a wagon for the value n >= 2: a = random(n - 1) and
// b = n - a, as "a+b"; both addends are at least 1.
std::string sumText(int n);
// The value of a sum text "a+b" (-1 when it is not one).
int sumValue(const std::string& text);

// A number dropped at (x, y) is right when it lies less than `radius` units
// from the centre of its own wagon's sum.
bool dropIsRight(float x, float y, float sumX, float sumY, float radius);

}  // namespace cm::tren
