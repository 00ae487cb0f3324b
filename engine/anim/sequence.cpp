/*
 * Plays tween steps one after another on a node that is held weakly. The Anim builder calls only
 * fill a shared AnimState; start() hands it to advance(), which begins one tween step and returns.
 * That step's tween calls advance() again from its onComplete, and so on until finish(). Because
 * this callback holds the state, the chain runs on after the builder and the handle are gone.
 */
#include "engine/anim/sequence.h"

#include "engine/core/log.h"

namespace eng {
namespace detail {

// One record for every kind of step; kind decides which fields count. A loop plays the same record
// again, so advance() works on copies of the stored tweens.
struct Step {
  enum Kind { Fixed, Made, Up, Back, Call, Together } kind = Fixed;
  TweenSpec tween;                // Fixed, Up, Back (props of Back filled when it begins)
  std::vector<TweenSpec> group;   // Together
  StepMaker make;                // Made
  std::function<void()> fn;      // Call
  std::size_t up = 0;            // Back: index of its first half
  PropList origin;               // Up: the values recorded when it began
};

struct AnimState {
  NodeWeak node;
  std::vector<Step> steps;
  std::size_t loopFrom = 0;
  bool hasLoop = false;
  int cycles = 1;  // of the looped part; 0 or less: for ever
  int cycle = 1;
  // The step to begin next, not the one playing: advance() raises it before the step runs.
  std::size_t index = 0;
  TweenHandle current;
  std::vector<TweenHandle> together;  // the tweens of a Together step
  bool finished = false, cancelled = false, removeWhenDone = false;
  std::function<void()> onComplete;
  std::string tag;
};

namespace {

void advance(const std::shared_ptr<AnimState>& s);

void finish(const std::shared_ptr<AnimState>& s) {
  s->finished = true;
  s->current = {};
  if (s->onComplete) {
    // Moved out before the call, so it runs once and its captures are freed when this block ends.
    auto fn = std::move(s->onComplete);
    s->onComplete = nullptr;
    fn();
  }
  if (s->removeWhenDone)
    if (auto n = s->node.lock()) n->removeSelf();
}

// Begins step s->index, or the next cycle, or finishes. Call steps run at once;
// a cycle that made no tween at all ends the loop rather than spin.
void advance(const std::shared_ptr<AnimState>& s) {
  bool tweenedThisRound = false;
  std::size_t guard = 0;
  while (!s->cancelled) {
    if (s->index >= s->steps.size()) {
      const bool loops = s->hasLoop && s->loopFrom < s->steps.size();
      // cycle starts at 1, so with cycles = 3 the end is passed at 1 and 2, and at 3 the animation
      // finishes: three plays in all.
      const bool more = loops && (s->cycles <= 0 || s->cycle < s->cycles);
      if (!more) return finish(s);
      // One wrap per call is normal, as when the cycle's last tween has just ended. A second wrap
      // means a whole cycle passed without a tween: an endless loop of one Call step runs it
      // twice, then finishes here.
      if (!tweenedThisRound && ++guard > 1) {
        log("animation loop without a tween step ended");
        return finish(s);
      }
      ++s->cycle;
      s->index = s->loopFrom;
      continue;
    }
    auto node = s->node.lock();
    // A lost node ends the animation without onComplete.
    if (!node || node->removed()) {
      s->finished = true;
      return;
    }
    Step& st = s->steps[s->index];
    const std::size_t at = s->index++;
    if (st.kind == Step::Call) {
      if (st.fn) st.fn();
      // Going round again rechecks cancelled and the node, either of which fn may have changed.
      continue;
    }
    if (st.kind == Step::Together) {
      // With no tween to count down, an empty group would never reach the next step.
      if (st.group.empty()) continue;
      // Every tween at once; the step ends with the last of them.
      auto left = std::make_shared<std::size_t>(st.group.size());
      s->together.clear();
      // By value, since the moves below would otherwise empty the stored group before the next
      // cycle.
      for (TweenSpec tween : st.group) {
        if (tween.tag.empty()) tween.tag = s->tag;
        tween.onComplete = [s, left, user = std::move(tween.onComplete)] {
          if (user) user();
          if (--*left == 0) {
            // Cleared before advance(), which may fill the list for the next step.
            s->together.clear();
            advance(s);
          }
        };
        s->together.push_back(tweenTo(node, std::move(tween)));
      }
      s->current = s->together.front();
      tweenedThisRound = true;
      return;
    }
    TweenSpec tween;
    switch (st.kind) {
      case Step::Made: tween = st.make(*node); break;
      case Step::Back: {
        tween = st.tween;
        tween.props = s->steps[st.up].origin;
        break;
      }
      default: tween = st.tween; break;
    }
    if (tween.tag.empty()) tween.tag = s->tag;
    auto user = std::move(tween.onComplete);
    if (st.kind == Step::Up) {
      // The values to come back to are those the tween itself starts from.
      std::weak_ptr<AnimState> weak = s;
      auto userStart = std::move(tween.onStart);
      PropList props = tween.props;
      tween.onStart = [weak, at, props, userStart] {
        auto st2 = weak.lock();
        if (!st2) return;
        auto n = st2->node.lock();
        if (!n) return;
        PropList origin;
        // Only the property names come from props. With Scale at 1 and a target of 1.03, origin
        // gets 1, and the Back step returns there. Each cycle records afresh.
        for (auto [p, v] : props) origin.push_back({p, n->getProp(p)});
        st2->steps[at].origin = std::move(origin);
        if (userStart) userStart();
      };
    }
    // The step's tween keeps the animation alive; nothing else needs to.
    tween.onComplete = [s, user = std::move(user)] {
      if (user) user();
      advance(s);
    };
    s->current = tweenTo(node, std::move(tween));
    tweenedThisRound = true;
    return;
  }
}

}  // namespace
}  // namespace detail

void AnimHandle::cancel() {
  if (!state_) return;
  // Set first, so that an advance() still to come stops at its loop condition.
  state_->cancelled = true;
  eng::cancel(state_->current);
  for (TweenHandle h : state_->together) eng::cancel(h);
  state_->together.clear();
  state_->current = {};
}

bool AnimHandle::active() const {
  if (!state_ || state_->cancelled || state_->finished) return false;
  auto n = state_->node.lock();
  if (!n || n->removed()) return false;
  if (tweenActive(state_->current)) return true;
  // For a Together step, current is just the first tween, which may end before the others.
  for (TweenHandle h : state_->together)
    if (tweenActive(h)) return true;
  return false;
}

Anim::Anim(NodePtr node) : state_(std::make_shared<detail::AnimState>()) { state_->node = node; }

Anim& Anim::then(TweenSpec tween) {
  detail::Step st;
  st.kind = detail::Step::Fixed;
  st.tween = std::move(tween);
  state_->steps.push_back(std::move(st));
  return *this;
}

Anim& Anim::then(StepMaker make) {
  detail::Step st;
  st.kind = detail::Step::Made;
  st.make = std::move(make);
  state_->steps.push_back(std::move(st));
  return *this;
}

Anim& Anim::thereAndBack(PropList props, double upMs, double backMs, Ease up, Ease back) {
  detail::Step a;
  a.kind = detail::Step::Up;
  a.tween = {.time = upMs, .ease = up, .props = std::move(props)};
  state_->steps.push_back(std::move(a));
  detail::Step b;
  b.kind = detail::Step::Back;
  b.tween = {.time = backMs, .ease = back};
  // Taken after the first half is pushed and before the second, so it is the first half's index.
  b.up = state_->steps.size() - 1;
  state_->steps.push_back(std::move(b));
  return *this;
}

Anim& Anim::together(std::vector<TweenSpec> tweens) {
  detail::Step st;
  st.kind = detail::Step::Together;
  st.group = std::move(tweens);
  state_->steps.push_back(std::move(st));
  return *this;
}

Anim& Anim::wait(double ms) { return then(TweenSpec{.time = ms}); }

Anim& Anim::call(std::function<void()> fn) {
  detail::Step st;
  st.kind = detail::Step::Call;
  st.fn = std::move(fn);
  state_->steps.push_back(std::move(st));
  return *this;
}

Anim& Anim::loop(int cycles) {
  if (state_->hasLoop) {
    log("animation: a second loop mark ignored");
    return *this;
  }
  state_->hasLoop = true;
  // The index the next added step will get: after one then(), loopFrom is 1.
  state_->loopFrom = state_->steps.size();
  state_->cycles = cycles;
  return *this;
}

Anim& Anim::removeWhenDone() {
  state_->removeWhenDone = true;
  return *this;
}

Anim& Anim::onComplete(std::function<void()> fn) {
  state_->onComplete = std::move(fn);
  return *this;
}

// Read as each step begins, so its place in the chain before start() doesn't matter. A tween with
// its own tag keeps it.
Anim& Anim::tag(std::string t) {
  state_->tag = std::move(t);
  return *this;
}

AnimHandle Anim::start() {
  if (!state_->node.lock()) {
    log("animation on a null node ignored");
    return {};
  }
  // Leading Call steps run in here, before the caller has the handle.
  detail::advance(state_);
  return AnimHandle(state_);
}

AnimHandle thereAndBack(const NodePtr& node, PropList props, double upMs, double backMs, int count, Ease up,
                        Ease back, double delay) {
  Anim a(node);
  // Ahead of the loop mark, so the delay is played once: delay 200, count 2 and halves of 100 take
  // 600 ms.
  if (delay > 0) a.wait(delay);
  return a.loop(count).thereAndBack(std::move(props), upMs, backMs, up, back).start();
}

// Both targets are absolute, so the first rise starts from the node's present scale and later ones
// from `back`.
AnimHandle pulse(const NodePtr& node, float to, float back, double upMs, double backMs) {
  return Anim(node)
      .loop()
      .then({.time = upMs, .props = {{Prop::Scale, to}}})
      .then({.time = backMs, .props = {{Prop::Scale, back}}})
      .start();
}

// Each half moves both axes, so one returns to base while the other grows. With the defaults, the
// scale is (1.03, 1) at 400 ms and (1, 1.03) at 1000 ms.
AnimHandle breatheApart(const NodePtr& node, const BreatheApart& b) {
  return Anim(node)
      .loop()
      .then({.time = b.toWideMs, .ease = b.ease, .props = {{Prop::XScale, b.wide}, {Prop::YScale, b.base}}})
      .then({.time = b.toHighMs, .ease = b.ease, .props = {{Prop::XScale, b.base}, {Prop::YScale, b.high}}})
      .start();
}

}  // namespace eng
