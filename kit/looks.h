#pragma once
// The looks and sounds that several games share: the sparkle ring of a right
// answer and the sounds of an answer the child drags into place. A game that
// looks or sounds otherwise states its own values.
#include "kit/star_burst.h"

namespace cm::looks {

// The sounds of a dragged answer: a new one comes, the finger takes it, it is
// dropped, it was right, it was wrong; and the pop of a piece that goes.
inline constexpr const char* kNewItem = "mp3/positive1.mp3";
inline constexpr const char* kTake = "mp3/click10.mp3";
inline constexpr const char* kDrop = "mp3/click6.mp3";
inline constexpr const char* kRight = "mp3/confirm2.mp3";
inline constexpr const char* kWrong = "mp3/wrong5.mp3";
inline constexpr const char* kPop = "mp3/pop2.mp3";

// The sparkle ring of a right answer: 30 sparkles lit one after another round
// a circle of 50, each growing from 0.1 to 0.9 as it fades.
inline StarBurstValues sparkleRing() {
  return {.form = StarBurstValues::Ring,
          .radiusRange = 10.f,
          .initScale = 0.1f,
          .endScale = 0.9f,
          .initAlpha = 1.f,
          .endAlpha = 0.f,
          .durationBase = 10.f,
          .imagePrefix = std::string("brillo"),
          .count = 30,
          .distance = 50,
          .step = 7.2f,
          .durationPerIndex = 30};
}

}  // namespace cm::looks
