#pragma once
// The calculator's colours: the background, the display panel and the four
// kinds of key, each with its label colour.
#include "engine/display/node.h"

namespace cm {

struct CalcKeyColors {
  eng::Color key;
  eng::Color label;
};

inline constexpr eng::Color kCalcBackground{0.4f, 0.4f, 0.4f, 1};
inline constexpr eng::Color kCalcPanel{0.2f, 0.2f, 0.2f, 1};
inline constexpr eng::Color kCalcPanelText{1, 1, 1, 1};

// "÷", "×", "–", "+", "=": a deep navy sign on the light blue key, about 5.5:1
// (white on it would be about 2.6:1, too faint for a child to read).
inline constexpr CalcKeyColors kCalcOperatorKey{{0.5276f, 0.635f, 0.7961f, 1}, {0.06f, 0.165f, 0.29f, 1}};
// "MC", "M+", "M-", "MR": half the square root of each component of the
// operator colour, a darker, greyer blue.
inline constexpr CalcKeyColors kCalcMemoryKey{{0.3632f, 0.3984f, 0.4461f, 1}, {1, 1, 1, 1}};
// "AC"/"C", "+/-", "%".
inline constexpr CalcKeyColors kCalcFunctionKey{{0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}};
// The digits and ".".
inline constexpr CalcKeyColors kCalcDigitKey{{0.7f, 0.7f, 0.7f, 1}, {0, 0, 0, 1}};

// A pressed key darkens its colour to three quarters.
inline constexpr float kCalcPressedFactor = 0.75f;
constexpr eng::Color calcPressedColor(eng::Color c) {
  return {c.r * kCalcPressedFactor, c.g * kCalcPressedFactor, c.b * kCalcPressedFactor, c.a};
}

}  // namespace cm
