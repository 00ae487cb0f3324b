#pragma once
// The number rules of the train game, free of any display: the range that
// grows with every turn and the pool the four wagons draw from.
#include <vector>

namespace cm::tren {

// The range R before the first turn of a run: 1 + 5 (nivel - 1).
int firstRange(int nivel);
// R at the start of a turn: the range before it plus 2 nivel.
int nextRange(int range, int nivel);
// The pool of a turn with range R: 2, 3, ..., R + 5 (R + 4 values), in order.
std::vector<int> poolFor(int range);
// The pool of the next turn, shuffled: its first four values go to the wagons,
// so the four numbers of a turn are distinct.
std::vector<int> drawPool(int range);

}  // namespace cm::tren
