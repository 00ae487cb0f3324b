#pragma once
// Animations made of tweens played one after another: "this, then that", "these
// together", there and back with unequal halves, loops a fixed number of times
// or for ever, steps whose values are drawn afresh each time they begin, and
// removing the node at the end.
//
// Each step is an ordinary tween (tween.h), made when the step begins, so the
// rules of tweens hold: the node is held weakly and a lost node ends the
// animation silently; the steps belong to the owner current when start() ran
// (a scene's hide step cancels them); cancelTweensOf(node) or cancelling the
// handle stops the animation for good. Nothing of an animation outlives its
// running tween but the handle.
//
//   eng::Anim(item)
//       .then({.time = 1800, .ease = Ease::OutElastic, .props = {{Prop::Scale, 1}}})
//       .loop()                                  // what follows repeats for ever
//       .thereAndBack({{Prop::Scale, 1.03f}}, 400, 600)
//       .start();
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/tween.h"

namespace eng {

using PropList = std::vector<std::pair<Prop, float>>;

// A step whose tween is made when the step begins, with the node: the place to
// draw fresh random values for every cycle of a loop, or to put the node back at
// its start. The returned tween's onComplete runs before the next step begins.
using StepMaker = std::function<TweenSpec(Node& node)>;

namespace detail {
struct AnimState;
}

class AnimHandle {
 public:
  AnimHandle() = default;
  explicit AnimHandle(std::shared_ptr<detail::AnimState> s) : state_(std::move(s)) {}
  // Stops the animation where it is: its values stay, no onComplete.
  void cancel();
  // True until the animation has ended, been cancelled or lost its node (a lost
  // node is noticed at the next tick).
  bool active() const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<detail::AnimState> state_;
};

class Anim {
 public:
  explicit Anim(NodePtr node);

  // A tween step. Its delay counts from the end of the step before.
  Anim& then(TweenSpec tween);
  // A step made when it begins (see StepMaker).
  Anim& then(StepMaker make);
  // Two steps: to `props` over upMs, then back to the values those properties had
  // when the first half began, over backMs.
  Anim& thereAndBack(PropList props, double upMs, double backMs, Ease up = Ease::Linear,
                     Ease back = Ease::Linear);
  // Tweens at the same time, each with its own delay, time and curve; the
  // step ends when the last of them has ended.
  Anim& together(std::vector<TweenSpec> tweens);
  // A pause of ms.
  Anim& wait(double ms);
  // Runs fn when the steps before it have ended, and goes on at once.
  Anim& call(std::function<void()> fn);
  // The steps added after this mark repeat: `cycles` times in all, for ever if
  // kForever (as any count below 1). The steps before it play once. One mark
  // per animation.
  Anim& loop(int cycles = kForever);
  // After the last step (of the last cycle) the node is removed from its parent.
  Anim& removeWhenDone();
  // Runs after the last step (of the last cycle), before removing the node.
  Anim& onComplete(std::function<void()> fn);
  // Tag of every step's tween (cancelTweensTagged).
  Anim& tag(std::string t);

  // Starts the first step. An animation without steps only completes.
  AnimHandle start();

 private:
  std::shared_ptr<detail::AnimState> state_;
};

// There and back `count` times (for ever if kForever), each time to `props` over
// upMs and back over backMs, after an optional first delay.
AnimHandle thereAndBack(const NodePtr& node, PropList props, double upMs, double backMs, int count = kForever,
                        Ease up = Ease::Linear, Ease back = Ease::Linear, double delay = 0);

// The uniform breathing pulse: scale to `to` over upMs, to `back` over backMs, for ever.
AnimHandle pulse(const NodePtr& node, float to, float back, double upMs, double backMs);

// Breathing with width and height apart, for ever: to (wide, base) scale over
// toWideMs, then to (base, high) over toHighMs.
struct BreatheApart {
  float wide = 1.03f, high = 1.03f, base = 1;
  double toWideMs = 400, toHighMs = 600;
  Ease ease = Ease::Linear;
};
AnimHandle breatheApart(const NodePtr& node, const BreatheApart& b);

}  // namespace eng
