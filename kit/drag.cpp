/*
 * Installs touch handlers that turn a finger's events into dragging. Each handler captures a
 * shared state record, which carries the active touch id from the begin event to the moves and the
 * end; moves and ends of other touches change nothing. The plain variant writes the item's x and y
 * itself, then either places it through tryPlace or releases it and tweens it home. The physics
 * variant moves only a joint's target and leaves the motion to the world. In both, an optional
 * DragLock shared between items decides which one may be held.
 */
#include "kit/drag.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "kit/pieces.h"

namespace cm {

DropTest dropWithin(float x, float y, float distance) {
  // The comparison is strict: with the target at (0, 0) and the item at (3, 4) the distance is 5,
  // so a limit of 5 misses and a limit of 6 hits.
  return [x, y, distance](const eng::Node& item) {
    return std::hypot(item.x - x, item.y - y) < distance ? 1 : 0;
  };
}

DropTest dropOnAny(int count, std::function<bool(const eng::Node& item, int k)> hits) {
  return [count, hits = std::move(hits)](const eng::Node& item) {
    // Where targets overlap, the lowest number wins. A count of 0 or an empty hits function gives
    // 0, a miss.
    for (int k = 1; k <= count; ++k)
      if (hits && hits(item, k)) return k;
    return 0;
  };
}

namespace {

struct DragState {
  DragSpec rules;
  bool down = false;
  int touch = 0;
  float homeX = 0, homeY = 0;       // where the item stood when the touch began
  eng::Vec2 from;                   // the finger then, in the parent's space
};

// Touch coordinates must be converted before they are compared with x and y, or a drag inside a
// scaled or shifted parent would not match the finger. A node without a parent uses them
// unchanged.
eng::Vec2 inParent(const eng::Node& n, float cx, float cy) {
  if (const eng::Group* p = n.parent()) return p->contentToLocal(cx, cy);
  return {cx, cy};
}

// The lock is emptied only if it still records this touch, so a hold by another finger survives.
void release(DragState& s) {
  auto& t = eng::engine().touches();
  if (t.focus(s.touch)) t.clearFocus(s.touch);
  s.down = false;
  if (s.rules.exclusive && s.rules.exclusive->touch == s.touch) *s.rules.exclusive = {};
}

// Places the item; returns true when it hit a target.
bool tryPlace(eng::Node& item, DragState& s) {
  const int k = s.rules.drop ? s.rules.drop(item) : 0;
  if (k <= 0) return false;
  // Released before onPlace runs, so the callback already finds the lock free and the drag over.
  release(s);
  // Copies: the callbacks may replace or drop the handler (and this state).
  auto onPlace = s.rules.onPlace;
  // Cleared before onPlace, so that a handler the callback installs is not wiped afterwards.
  if (!s.rules.keepListening) item.onTouch = nullptr;
  if (onPlace) onPlace(item, k);
  return true;
}

}  // namespace

void makeDraggable(const eng::NodePtr& item, DragSpec rules) {
  if (!item) return;
  auto s = std::make_shared<DragState>();
  s->rules = std::move(rules);
  item->touchMin = std::max({item->touchMin, s->rules.grip, eng::kFingerTouch});
  item->onTouch = [s](const eng::TouchEvent& ev) {
    eng::Node* n = ev.target;
    if (!n) return false;
    auto keep = n->shared_from_this();  // the callbacks may remove the item
    switch (ev.phase) {
      case eng::TouchPhase::Began: {
        // A second finger does not take the item from the first, while the first
        // still holds it (without focus it may have been lifted elsewhere).
        if (s->down && ev.id != s->touch && eng::engine().touches().focus(s->touch) == n) return true;
        if (s->rules.enabled && !s->rules.enabled()) return false;
        if (DragLock* lock = s->rules.exclusive.get()) {
          // The item that already holds the lock may take it again; only a different item is
          // refused.
          if (lock->held && lock->held != n) return false;
          *lock = {n, ev.id};
        }
        s->down = true;
        s->touch = ev.id;
        if (s->rules.focus) eng::engine().touches().setFocus(n, ev.id);
        playEffect(s->rules.click);
        s->homeX = n->x;
        s->homeY = n->y;
        s->from = inParent(*n, ev.x, ev.y);
        if (s->rules.onBegin) s->rules.onBegin(*n);
        return true;
      }
      case eng::TouchPhase::Moved: {
        if (!s->down || ev.id != s->touch) return true;
        // A return tween still running would keep writing x and y against the finger.
        eng::cancelTweensOf(n);
        const eng::Vec2 at = inParent(*n, ev.x, ev.y);
        // Adding the displacement keeps the grip point: an item at x 100 touched at 110 goes to
        // 140 when the finger reaches 150, instead of jumping under it.
        n->x = s->homeX + (at.x - s->from.x);
        n->y = s->homeY + (at.y - s->from.y);
        if (s->rules.onMove) s->rules.onMove(*n);
        // A hit clears down, so later moves of the same finger stop at the check above even with
        // keepListening.
        if (s->rules.placeWhileDown) tryPlace(*n, *s);
        return true;
      }
      case eng::TouchPhase::Ended:
      case eng::TouchPhase::Cancelled: {
        if (!s->down || ev.id != s->touch) return true;
        if (tryPlace(*n, *s)) return true;
        release(*s);
        auto onMiss = s->rules.onMiss;
        if (onMiss) onMiss(*n);
        // onMiss may have removed the item, and then there is nothing to send home.
        if (!n->removed()) {
          const eng::Vec2 home = s->rules.home.value_or(eng::Vec2{s->homeX, s->homeY});
          // A tween takes one curve for all its properties, so a separate vertical curve needs a
          // second tween; both share homeMs and therefore span the same time.
          if (s->rules.homeEaseY) {
            eng::tweenTo(keep, {.time = s->rules.homeMs, .ease = s->rules.homeEase, .props = {{eng::Prop::X, home.x}}});
            eng::tweenTo(keep,
                         {.time = s->rules.homeMs, .ease = *s->rules.homeEaseY, .props = {{eng::Prop::Y, home.y}}});
          } else {
            eng::tweenTo(keep, {.time = s->rules.homeMs,
                                .ease = s->rules.homeEase,
                                .props = {{eng::Prop::X, home.x}, {eng::Prop::Y, home.y}}});
          }
        }
        return true;
      }
    }
    return true;
  };
}

void stopDragging(eng::Node& item) { item.onTouch = nullptr; }

void makePhysicsDraggable(eng::PhysicsWorld& world, const eng::NodePtr& item, PhysicsDragSpec rules) {
  if (!item) return;
  struct State {
    PhysicsDragSpec rules;
    eng::JointHandle joint;
    int touch = 0;
    bool down = false;
  };
  auto s = std::make_shared<State>();
  item->touchMin = std::max(item->touchMin, eng::kFingerTouch);
  s->rules = std::move(rules);
  eng::PhysicsWorld* w = &world;
  item->onTouch = [s, w](const eng::TouchEvent& ev) {
    // Runs before every check, so touches refused below are reported too.
    if (s->rules.onTouch) s->rules.onTouch();
    eng::Node* n = ev.target;
    if (!n) return false;
    auto keep = n->shared_from_this();
    auto target = [&] { return s->rules.clamp ? s->rules.clamp({ev.x, ev.y}) : eng::Vec2{ev.x, ev.y}; };
    DragLock* lock = s->rules.exclusive.get();
    if (ev.phase == eng::TouchPhase::Began) {
      if (s->rules.enabled && !s->rules.enabled()) return false;
      // Stricter than makeDraggable: a held lock refuses a new touch even on the item that holds
      // it.
      if (lock && lock->held) return false;
    } else if (lock && (lock->held != n || lock->touch != ev.id)) {
      return false;
    }
    switch (ev.phase) {
      case eng::TouchPhase::Began: {
        if (lock) *lock = {n, ev.id};
        s->down = true;
        s->touch = ev.id;
        playEffect(s->rules.click);
        eng::engine().touches().setFocus(n, ev.id);
        // Must precede the joint, since onBegin is where the game makes the body dynamic so that
        // it can be pulled.
        if (s->rules.onBegin) s->rules.onBegin(*n);
        s->joint = w->addTouchJoint(n, ev.x, ev.y, s->rules.joint);
        return true;
      }
      case eng::TouchPhase::Moved: {
        if (!s->down || ev.id != s->touch) return true;
        eng::Vec2 t = target();
        if (s->joint) w->setTarget(s->joint, t.x, t.y);
        return true;
      }
      case eng::TouchPhase::Ended:
      case eng::TouchPhase::Cancelled: {
        if (!s->down || ev.id != s->touch) return true;
        s->down = false;
        if (s->joint) w->removeJoint(s->joint);
        s->joint = {};
        auto& t = eng::engine().touches();
        if (t.focus(ev.id)) t.clearFocus(ev.id);
        if (lock) *lock = {};
        // Runs last, with joint, focus and lock already given up, so the callback may start
        // another drag or remove the item; keep holds the node until the handler returns.
        if (s->rules.onEnd) s->rules.onEnd(*n);
        return true;
      }
    }
    return true;
  };
}

}  // namespace cm
