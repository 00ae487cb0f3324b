#pragma once
// The number work of the balloons game, apart from the display so that it can
// be tested alone: the growing range, the turn's numbers, which animals ride,
// where the balloons rest and when a dropped sum counts.
#include <array>
#include <string>
#include <vector>

namespace cm::globos {

// The range R before the first turn of a run, from nivel at the first entry.
int firstRange(int nivel);
// R for the next turn: R + 10 * nivel (the current nivel).
int nextRange(int range, int nivel);
// The numbers a turn draws from: 2 .. R + 5, shuffled. The balloons take the
// first three, so a turn's numbers are distinct.
std::vector<int> numberPool(int range);

// The riders: balloon i (1..3) carries the standard character at place
// i + offset, offset = random(4) - 1, so three neighbours of the list.
int drawRiderOffset();
std::string riderOf(int balloon, int offset);

// The picture of balloon i: "barcas/globo" .. (random(0, 1) + i) .. ".png".
std::string drawBalloonPicture(int balloon);

struct Point {
  float x = 0, y = 0;
};
// Rest position of balloon i (1..3): the outer ones move outwards on screens
// wider than the content area (LEFT < 0).
Point restOf(int balloon, double ancho, double left);

// A sum dropped at (x, y) counts for the balloon whose centre is now at
// (bx, by) when it is closer than 130 units to the point 40 above that centre.
inline constexpr float kDropRadius = 130;
inline constexpr float kDropAbove = 40;
bool dropHits(float x, float y, float bx, float by);

}  // namespace cm::globos
