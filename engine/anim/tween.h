#pragma once
// Tweens: animate node properties over time with an easing curve.
//
// A tween refers to its node weakly. When the node is destroyed or taken out of the
// tree (removed() true) the tween ends silently: no onComplete. Tweens belong to the
// owner that was current when they were created (see engine/core/owner.h); their
// callbacks run inside that owner's scope. Creating and cancelling tweens from inside
// any callback is allowed. Tweens are advanced by the scheduler's tick (timer.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/forever.h"
#include "engine/display/node.h"

namespace eng {

struct TweenSpec {
  double time = 500;   // duration of one iteration, ms
  double delay = 0;    // ms before the tween starts
  int iterations = 1;  // kForever: for ever (as any count below 1)
  Ease ease = Ease::Linear;  // the curve of each iteration
  std::vector<std::pair<Prop, float>> props;
  std::function<void()> onStart, onComplete;
  std::string tag;
  bool delta = false;  // props are relative to the node's current values
};

struct TweenHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(TweenHandle, TweenHandle) = default;
};

// Animates from the node's values when the tween starts (after its delay) to the
// given ones. Every iteration replays from those start values; after the last one
// the end values are set exactly and onComplete runs. onStart runs once, when the
// delay has passed. A duration of 0 or less jumps to the end at the start.
TweenHandle tweenTo(const NodePtr& node, TweenSpec desc);
// Sets the node to the given values at once and animates back to the values it had.
TweenHandle tweenFrom(const NodePtr& node, TweenSpec desc);

void cancel(TweenHandle h);
// True while the tween has neither completed nor been cancelled nor lost its node
// (a lost node is noticed at the next tick).
bool tweenActive(TweenHandle h);
// A paused tween holds its values and its place in time until resumed.
void pauseTween(TweenHandle h);
void resumeTween(TweenHandle h);

void cancelTweensOf(const Node* node);
void cancelTweensTagged(const std::string& tag);
void cancelTweensOwnedBy(const std::string& owner);
void cancelAllTweens();

// Number of live tweens (waiting, running or paused).
std::size_t tweenCount();

namespace detail {
// Called by the scheduler's tick, between timers and frame listeners.
void advanceTweens(double nowMs);
void resetTweens();
}  // namespace detail

}  // namespace eng
