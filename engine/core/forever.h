#pragma once
// The one spelling of "for ever" for anything that repeats: a tween's
// iterations, an animation's loop, a timer's iterations, a sound's loops.

namespace eng {

inline constexpr int kForever = -1;

}  // namespace eng
