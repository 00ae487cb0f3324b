#pragma once
// Touch dispatch: top-down through the display tree (what is drawn last is hit
// first). A handler returning true claims the touch. A node can take focus of
// one touch: then every later phase of that touch goes to it alone.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/display/node.h"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* phaseName(TouchPhase p);

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;            // content coordinates
  float xStart = 0, yStart = 0;  // where the touch began
  int id = 0;
  Node* target = nullptr;  // the node receiving the event
};

// The side of a finger's touch, in content units: 9 mm on a 6.5-inch phone of
// 2340 x 1080 pixels (396 pixels an inch, 1.5 pixels a unit) is 94 units.
inline constexpr float kFingerTouch = 96;

class TouchDispatcher {
 public:
  // Delivers an event to the tree under root. Returns true if someone claimed it.
  bool dispatch(Node& root, TouchEvent ev);
  void setFocus(Node* node, int touchId);
  void clearFocus(int touchId) { focus_.erase(touchId); }
  Node* focus(int touchId) const;
  // Drops the focus held by nodes of the owner's tree (a scene that leaves).
  void releaseOwnedBy(const std::string& owner);
  // Listeners that see every touch nobody in the tree claimed.
  using Global = std::function<bool(const TouchEvent&)>;
  int addGlobal(Global g);
  void removeGlobal(int id);
  // Watchers see every touch event, before the tree does and even while
  // touches are blocked (so they see every finger lifted); they claim nothing
  // and change nothing of the dispatch.
  using Watcher = std::function<void(const TouchEvent&)>;
  int addWatcher(Watcher w);
  void removeWatcher(int id);
  // While blocked (scene transitions), touches are dropped.
  bool blocked = false;
  // Number of handler calls made (tests and benchmarks).
  long handlerCalls = 0;

 private:
  bool deliver(Node& n, TouchEvent& ev);
  bool hit(Node& n, TouchEvent& ev);
  // A node that answers touches under the point: on its own box, or only on its grown margin.
  struct Found {
    std::shared_ptr<Node> node;
    bool onPicture = false;
    float distance = 0;  // from the point to its own box (margins only)
  };
  void collect(Node& n, const TouchEvent& ev, std::vector<Found>& out);
  std::map<int, NodeWeak> focus_;
  std::map<int, std::pair<float, float>> starts_;
  std::map<int, Global> globals_;
  int nextGlobal_ = 1;
  std::map<int, Watcher> watchers_;
  int nextWatcher_ = 1;
};

// The touch dispatcher of the running engine (set by the engine; null while
// none runs): the controls take focus through it, and a scene that leaves
// releases the focus its nodes held.
void setControlDispatcher(TouchDispatcher* d);
TouchDispatcher* controlDispatcher();

}  // namespace eng
