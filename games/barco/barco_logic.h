#pragma once
// The number rules of the fishing-boat game, free of any display: the target
// that grows with every turn, the value a new fish carries, which fish the
// hook catches, which taps cast, and the score.
#include <vector>

#include "kit/calc_text.h"

namespace cm::barco {

// The target before the first turn of a run.
inline constexpr int kFirstTarget = 4;
// Taps must land below this line to cast.
inline constexpr float kCastBelowY = 450;
// A fish is caught when its centre lies within this distance of the hook.
inline constexpr float kCatchRadius = 100;
// Right catches (less wrong ones) that win a turn.
inline constexpr int kStarsToWin = 9;

// The target of the next turn: T + 2 nivel + random(nivel).
int nextTarget(int target, int nivel);
// The value a new fish carries: random(2, T + 2), or T when random(3) is 1.
int fishValue(int target);

struct FishSpot {
  float x = 0, y = 0;
};
// The index of the fish caught by a hook landing at (hx, hy): among the fish
// whose centre lies within the catch radius, the one nearest the hook, so the
// hook takes the fish it lands on; of two equally near, the one made later
// (fish are listed in the order they were made). -1 when none is in reach.
int caughtFish(const std::vector<FishSpot>& fish, float hx, float hy);

// A fish swimming across at a steady pace: at x now, moving v units a
// millisecond, for ms more; on depth lane `lane`.
struct Swim {
  float x = 0, v = 0;
  double ms = 0;
  int lane = 0;
};
// Whether two swims come within `gap` of each other (centre to centre) while
// they are inside [left, right], the visible span widened by half a fish.
bool swimsMeet(const Swim& a, const Swim& b, float gap, float left, float right);
// The lanes 0..lanes-1 where a new swim meets none of the others in its lane.
std::vector<int> freeLanes(const std::vector<Swim>& others, Swim fresh, int lanes, float gap, float left,
                           float right);

// The largest number of a fish's calculation: the sum of an addition, the
// first number of a difference (what the progress journal files it under).
int largestOf(const Calc& c);

// Whether a touch that begins at y casts the line.
bool castsAt(float y, bool hookBusy);

// The score after a catch: one up for a right one, one down for a wrong one,
// never below 0 nor above the stars of a win.
int scoreAfter(int score, bool right);

}  // namespace cm::barco
