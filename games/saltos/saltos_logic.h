#pragma once
// Number rules and per-frame rules of the hurdle race, free of the display so
// that they can be tested on their own.
#include <array>
#include <string>
#include <vector>

namespace cm::saltos {

inline constexpr int kLanes = 3;
inline constexpr float kBaseSpeed = 5.f;
inline constexpr float kTopSpeed = 7.5f;
inline constexpr float kSpeedStep = 0.5f;
inline constexpr float kCrawlSpeed = 2.f;   // a fox held back on a wrong lane, far from the hurdle
inline constexpr float kReach = 110.f;      // how near a lane's jump must be to take it or brake for it
inline constexpr float kBrakeGap = 50.f;    // the braking factor is (d - kBrakeGap) / kReach
inline constexpr float kCrawlFrom = 100.f;  // beyond this distance a slow fox crawls at kCrawlSpeed

// The numbers 3 .. 2 + 10 * nivel.
std::vector<int> numberList(int nivel);

// A right lane drawn from 1..3; if it equals the previous one, drawn once more
// (the second draw stands).
int drawRightLane(int previous);

// A calculation for n (n >= 3), written without spaces: half the time a sum
// "a+b" with a in 1..n-1, otherwise a difference "c-d" with c in n..1.5n
// (rounded down) and d = c - n, which may be 0.
struct Calc {
  int a = 0, b = 0;
  bool sum = true;
  int value() const { return sum ? a + b : a - b; }
  int largest() const { return a > b ? a : b; }
  std::string text() const { return std::to_string(a) + (sum ? "+" : "-") + std::to_string(b); }
};
Calc expression(int n);

// One turn: the shuffled list gives the target at the right lane's position
// and the other lanes' values at positions 4, 5, 6.
struct Turn {
  int rightLane = 1;
  int target = 0;
  std::array<Calc, kLanes> lanes{};
};
Turn drawTurn(std::vector<int>& list, int previousRight);

// The jump's speed step: +0.5 below 7.5, then at least 5.
float speedAfterJump(float v);

// The fox near its lane's jump, d units ahead of it.
struct FoxAtHurdle {
  float v = 0;
  bool jump = false;     // on the right lane within reach
  bool standby = false;  // braking on a wrong lane: the idle loop goes after the run
};
FoxAtHurdle foxAtHurdle(float v, float d, bool rightLane);

}  // namespace cm::saltos
