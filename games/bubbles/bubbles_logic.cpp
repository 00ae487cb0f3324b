/*
 * Answers the bubbles game's questions about numbers, colours and places from the arguments alone;
 * nothing here keeps state between calls. A number becomes a table row and then a disc colour, and
 * the outline is that same colour darkened. The move search puts one pair at a time to the
 * combination rule, with the remaining addends set aside. Matches come back in the order of the
 * addends, tray centres in the order of the diameters.
 */
#include "games/bubbles/bubbles_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace cm::bubbles {
namespace {

constexpr std::array<Rgb, 22> kColours = {{
    {230, 230, 130}, {240, 160, 165}, {253, 210, 170}, {155, 140, 192}, {200, 150, 190}, {140, 210, 245},
    {145, 195, 220}, {215, 225, 160}, {150, 204, 160}, {250, 205, 145}, {255, 245, 155},
    // 12 to 22: hues of their own, none close to the colour of the number 11 below.
    {242, 156, 125}, {150, 225, 200}, {240, 140, 190}, {250, 190, 110}, {120, 215, 215}, {230, 150, 225},
    {190, 215, 110}, {165, 165, 240}, {245, 140, 140}, {110, 180, 215}, {205, 170, 240},
}};

// The outline keeps the bubble's hue at this fraction of its brightness.
constexpr float kOutlineShade = 0.38f;

// Undoes the sRGB curve, since the luminance weights hold for linear light; the clamp keeps the
// base of the power positive.
double channel(float c) {
  double v = std::clamp(static_cast<double>(c), 0.0, 1.0);
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(const eng::Color& c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

}  // namespace

int colourRow(int n) {
  if (n < 1) return 1;
  if (n <= 22) return n;
  // For 23, |sin 23| is about 0.846, so 1 + 17.77 floors to row 18.
  int row = static_cast<int>(std::floor(1.0 + 21.0 * std::fabs(std::sin(static_cast<double>(n)))));
  return std::clamp(row, 1, 22);
}

Rgb colourOfRow(int row) { return kColours[static_cast<std::size_t>(std::clamp(row, 1, 22) - 1)]; }

eng::Color colourOf(int n) {
  Rgb c = colourOfRow(colourRow(n));
  return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
}

eng::Color outlineOf(int n) {
  eng::Color c = colourOf(n);
  return {c.r * kOutlineShade, c.g * kOutlineShade, c.b * kOutlineShade, 1.f};
}

double contrast(const eng::Color& a, const eng::Color& b) {
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

bool combinationAllowed(const std::vector<int>& results, const std::vector<int>& addends, int sum) {
  if (results.empty()) return false;
  std::vector<int> a = addends;
  a.push_back(sum);
  // With results 5 and 8, other addends 6 and 2 and a sum of 5 pass. A sum of 9 fails against 8; a
  // lone 6 with a sum of 7 fails too, as nothing left is small enough to make 5.
  const auto [rMin, rMax] = std::minmax_element(results.begin(), results.end());
  const auto [aMin, aMax] = std::minmax_element(a.begin(), a.end());
  return *aMax <= *rMax && *aMin <= *rMin;
}

bool hasAllowedMove(const std::vector<int>& results, const std::vector<int>& addends) {
  std::vector<int> others;
  // Fewer than two addends form no pair, which gives false.
  for (std::size_t i = 0; i < addends.size(); ++i)
    for (std::size_t j = i + 1; j < addends.size(); ++j) {
      others.clear();
      for (std::size_t k = 0; k < addends.size(); ++k)
        if (k != i && k != j) others.push_back(addends[k]);
      if (combinationAllowed(results, others, addends[i] + addends[j])) return true;
    }
  return false;
}

TrayRow resultRow(const std::vector<float>& diameters, float left, float right, float keepLeft, float keepRight,
                  float gap) {
  TrayRow row;
  const std::size_t k = diameters.size();
  if (k == 0) return row;
  const float n = static_cast<float>(k);
  for (std::size_t i = 0; i < k; ++i) row.x.push_back(left + (right - left) * static_cast<float>(i + 1) / (n + 1));
  bool clear = row.x.front() - diameters.front() / 2 >= keepLeft + gap &&
               row.x.back() + diameters.back() / 2 <= keepRight - gap;
  for (std::size_t i = 0; clear && i + 1 < k; ++i)
    clear = row.x[i + 1] - row.x[i] >= (diameters[i] + diameters[i + 1]) / 2 + gap;
  if (clear) return row;

  const float span = keepRight - keepLeft;
  const float total = std::accumulate(diameters.begin(), diameters.end(), 0.f);
  float between = gap;
  // Three diameters of 100 in a span of 400 with gap 10 need 340, so each gap widens to 25 and the
  // centres go to keepLeft + 75, 200 and 325. Three of 200 are scaled by 360 / 600 = 0.6 instead,
  // and the gap stays 10.
  if (total + (n + 1) * gap <= span)
    between = (span - total) / (n + 1);
  else if (total > 0)
    row.scale = std::max(0.f, span - (n + 1) * gap) / total;
  float at = keepLeft + between;
  for (std::size_t i = 0; i < k; ++i) {
    const float d = diameters[i] * row.scale;
    row.x[i] = at + d / 2;
    at += d + between;
  }
  return row;
}

std::vector<Match> matchInOrder(const std::vector<int>& addends, const std::vector<int>& results) {
  std::vector<Match> out;
  std::vector<bool> taken(results.size(), false);
  for (std::size_t i = 0; i < addends.size(); ++i) {
    for (std::size_t j = 0; j < results.size(); ++j) {
      // A taken result is skipped: addends 3 and 3 against a single 3 give one match, for the
      // first.
      if (!taken[j] && addends[i] == results[j]) {
        taken[j] = true;
        out.push_back({i, j});
        break;
      }
    }
  }
  return out;
}

PlayArea playArea(float left, float ancho, float base, float trayTop) {
  // With left -100 and ancho 960 the right edge is 1060, so a base of 80 lets x run from -60 to
  // 1020.
  return {left + base / 2, ancho - left - base / 2, base / 2, trayTop - base / 2};
}

eng::Vec2 holdInside(eng::Vec2 p, const PlayArea& a) {
  if (p.x < a.xMin) p.x = a.xMin + 1;
  if (p.x > a.xMax) p.x = a.xMax - 1;
  if (p.y < a.yMin) p.y = a.yMin + 1;
  if (p.y > a.yMax) p.y = a.yMax - 1;
  return p;
}

}  // namespace cm::bubbles
