#pragma once
// The number rules of the whack game, apart from the screen so that they can
// be tested alone. Every draw uses the shared generator (eng::random).
#include <array>
#include <string>
#include <vector>

namespace cm::whack {

inline constexpr int kHoles = 8;
inline constexpr int kStarsToWin = 9;
inline constexpr int kFirstTarget = 4;  // before the first level of the run

// The next level's target: T + nivel + random(5 nivel).
int nextTarget(int target, int nivel);

// The value of a new sign: random(2, T + 2), replaced by T when random(2) = 1,
// so that half the signs show the target.
int signValue(int target);

// A hole whose sign is not up: random(8) drawn again while the hole's sign is up.
// At most three signs are ever up, so a free hole always turns up; with every
// sign up it gives 0 instead of drawing for ever.
int freeHole(const std::array<bool, kHoles>& up);

// The score after an answer: one more for a right one, one less for a wrong
// one, never below 0 nor above the stars of the badge.
int scoreAfter(int score, bool right);

// The frames that a rabbit plays in one pop (1-based sheet frames): it rises,
// holds frame 5 (six times, or eight for the long hold) and ducks back.
std::vector<int> popFrames(bool longHold);

// Where butterfly k (1..3) flies at time t (ms since the game was loaded),
// for the run's phase phi.
struct Point {
  double x = 0, y = 0;
};
Point butterflyAt(int k, double t, double phi);

// The value a sign's calculation stands for ("3+4", "9-2", "2x3"); 0 when the
// text is not one.
int evaluate(const std::string& text);

}  // namespace cm::whack
