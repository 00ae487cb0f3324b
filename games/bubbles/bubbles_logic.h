#pragma once
// The number rules of the bubbles game, apart from the scene so that they can
// be tested alone: bubble colours and sizes, whether a combination may still
// lead to the results, which addend takes which result, and the play area.
#include <cstddef>
#include <vector>

#include "engine/display/node.h"

namespace cm::bubbles {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The colour table's row (1..22) of a number: the row n itself up to 22,
// floor(1 + 21 |sin n|) above (n in radians); numbers below 1 take row 1.
int colourRow(int n);
Rgb colourOfRow(int row);
// The disc colour of a number, opaque (the disc is drawn at alpha 0.8).
eng::Color colourOf(int n);
// The outline drawn round the white digits on a bubble of that number: a dark
// shade of its colour, dark enough for white to read on it.
eng::Color outlineOf(int n);
// WCAG contrast ratio of two opaque colours (1..21).
double contrast(const eng::Color& a, const eng::Color& b);

// The base size, from the content's left edge (negative on wide screens).
inline float baseSize(float left) { return 76.f - left / 20.f; }
// The scale of a bubble's pictures (disc 200 units across at scale 1).
inline float bubbleScale(float base, int n) { return base / 200.f + static_cast<float>(n) / 40.f; }
// The radius of a resting bubble's body, and of an appearing addend's.
inline float restRadius(float base, int n) { return base / 2.2f + 2.f * static_cast<float>(n); }
inline float appearRadius(float base) { return 0.8f * base; }

// Whether p + q may be made: `results` are the numbers of the result bubbles
// still in the tray (a result taking part in the combination counts -1000),
// `addends` those of the addend bubbles not taking part. Allowed when neither
// the largest nor the smallest of the addends with the sum is above the
// largest, respectively the smallest, of the results.
bool combinationAllowed(const std::vector<int>& results, const std::vector<int>& addends, int sum);
// Whether some pair of the addends may be combined with the results still to
// make. False on a board where every pair would be refused, which no drag can
// change: the turn has to be dealt anew.
bool hasAllowedMove(const std::vector<int>& results, const std::vector<int>& addends);

// One match: the addend at index `addend` takes the result at index `result`.
struct Match {
  std::size_t addend = 0, result = 0;
  friend bool operator==(const Match&, const Match&) = default;
};
// Each addend, in order, takes the first unmatched result with its number.
std::vector<Match> matchInOrder(const std::vector<int>& addends, const std::vector<int>& results);

// The row of result bubbles in the tray: their centres and the scale their
// bubbles are drawn at (1 unless the row has to shrink to fit).
struct TrayRow {
  std::vector<float> x;
  float scale = 1;
};
// Lays out bubbles of the given diameters across the visible width
// [left, right], clear of the buttons, which take the tray up to keepLeft on
// the left and from keepRight on the right, with at least `gap` between
// neighbours and next to each button. The results keep their even spread,
// left + (right - left) * i / (k + 1), where it is clear; otherwise they are
// spread with equal gaps between the buttons, shrunk alike if even that is too
// narrow for them.
TrayRow resultRow(const std::vector<float>& diameters, float left, float right, float keepLeft, float keepRight,
                  float gap);

// The play area above the tray for a dragged bubble's centre.
struct PlayArea {
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
PlayArea playArea(float left, float ancho, float base, float trayTop);
// A point outside the area is put 1 unit inside each bound that it crosses.
eng::Vec2 holdInside(eng::Vec2 p, const PlayArea& a);

}  // namespace cm::bubbles
