#pragma once
// Drag and drop as a behaviour put on a node: the item follows the finger and,
// when let go, lands on its drop target or goes back home.
//
// Touch begins: the item takes the focus of the touch (unless focus is off),
// plays the click (only while SoundOn), remembers where it stands and runs
// onBegin. Touch moves: the item's tweens are cancelled and it follows the
// finger by the finger's displacement since the touch began. Touch ends or is
// cancelled: the drop test runs; a hit places the item (onPlace, and the item
// stops listening to touches unless keepListening), a miss runs onMiss and
// sends the item back to where it stood (homeMs, homeEase); the focus is
// released either way.
//
// Variants: without focus the item only hears the touch while the finger is
// over it, so it stops following when the finger leaves it (and keeps the place
// it reached); placeWhileDown runs the drop test at every move and places the
// item as soon as it hits, with the finger still down.
//
// While one finger holds the item, touches of other fingers on it are claimed
// and ignored.
//
// Positions are the item's x and y, in its parent's space. The handler refers
// to the item weakly through the touch event.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/easing.h"
#include "engine/display/node.h"
#include "engine/physics/physics.h"

namespace cm {

// A drop test: 0 for no target, otherwise the number (1, 2, ...) of the target hit.
using DropTest = std::function<int(const eng::Node& item)>;

// Hit when the item's position is less than `distance` from (x, y).
DropTest dropWithin(float x, float y, float distance);
// Hit target k (1-based) when `hits(item, k)` holds, trying 1..count in order.
DropTest dropOnAny(int count, std::function<bool(const eng::Node& item, int k)> hits);

// The items that share one DragLock are held one at a time: while a finger
// holds one of them, touches on the others pass on to what lies below, and
// only that finger moves it. `held` is the item held, if any.
struct DragLock {
  const eng::Node* held = nullptr;
  int touch = 0;
};

struct DragSpec {
  DropTest drop;                 // none: every release is a miss
  // While it says false, a touch that begins on the item passes on.
  std::function<bool()> enabled;
  // One drag at a time among the items sharing the lock.
  std::shared_ptr<DragLock> exclusive;
  std::string click;             // played on touch begin while SoundOn; empty: none
  bool focus = true;
  bool placeWhileDown = false;
  bool keepListening = false;    // after a placement
  // Where a miss sends the item; unset: where it stood when the touch began.
  std::optional<eng::Vec2> home;
  double homeMs = 500;
  eng::Ease homeEase = eng::Ease::OutElastic;
  // The curve of the vertical return, when it differs from the horizontal one.
  std::optional<eng::Ease> homeEaseY;
  // The side of the disc or picture that takes the item's touches, in content
  // units (at least a finger's width, eng::kFingerTouch, whatever is given).
  float grip = 0;
  std::function<void(eng::Node& item)> onBegin;
  std::function<void(eng::Node& item)> onMove;
  std::function<void(eng::Node& item, int target)> onPlace;
  std::function<void(eng::Node& item)> onMiss;
};

// Puts the behaviour on the item (replacing its touch handler); its touch box
// becomes at least its grip.
void makeDraggable(const eng::NodePtr& item, DragSpec rules);
// Takes it off again.
void stopDragging(eng::Node& item);

// The physics variant: the item's body is pulled by a touch joint toward the
// finger. Touch begins: click (while SoundOn), focus, onBegin (make the body
// dynamic, raise the item...), then the joint at the touch point. Touch moves:
// the joint's target is the touch point passed through clamp (if given).
// Touch ends or is cancelled: the joint goes, the focus is released, onEnd runs
// (the drop test is the game's: contacts decide; an exclusive lock is free
// again by then). The world must outlive the item's touches (a scene's world
// does: the view goes first).
struct PhysicsDragSpec {
  // While it says false, a touch that begins on the item passes on.
  std::function<bool()> enabled;
  // One drag at a time among the items sharing the lock.
  std::shared_ptr<DragLock> exclusive;
  // Sees every touch on the item, whether the drag takes it or not.
  std::function<void()> onTouch;
  std::string click;
  eng::TouchJointSpec joint;
  std::function<eng::Vec2(eng::Vec2 touch)> clamp;
  std::function<void(eng::Node& item)> onBegin;
  std::function<void(eng::Node& item)> onEnd;
};
void makePhysicsDraggable(eng::PhysicsWorld& world, const eng::NodePtr& item, PhysicsDragSpec rules);

}  // namespace cm
