/*
 * Routes each touch event to the handlers that may claim it. Watchers see it first, even while
 * input is blocked; then it goes to the node holding focus for that touch id, or else to the nodes
 * under the point, and to the global handlers if none of those claims it. The start point and
 * focus are kept per touch id and dropped when the touch ends or is cancelled. Handlers may change
 * the tree or the handler lists, so copies and shared references are held during the calls.
 */
#include "engine/input/touch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/owner.h"

namespace eng {

const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

void TouchDispatcher::setFocus(Node* node, int touchId) {
  if (!node) {
    focus_.erase(touchId);
    return;
  }
  // Held weakly, so focus does not keep a node alive; focus() treats an expired or removed node as
  // none.
  focus_[touchId] = node->weak_from_this();
}

Node* TouchDispatcher::focus(int touchId) const {
  auto it = focus_.find(touchId);
  if (it == focus_.end()) return nullptr;
  auto sp = it->second.lock();
  return sp && !sp->removed() ? sp.get() : nullptr;
}

void TouchDispatcher::releaseOwnedBy(const std::string& owner) {
  std::erase_if(focus_, [&](const auto& entry) {
    auto sp = entry.second.lock();
    return !sp || sp->findOwnerTag() == owner;
  });
}

int TouchDispatcher::addGlobal(Global g) {
  globals_[nextGlobal_] = std::move(g);
  return nextGlobal_++;
}
void TouchDispatcher::removeGlobal(int id) { globals_.erase(id); }

int TouchDispatcher::addWatcher(Watcher w) {
  watchers_[nextWatcher_] = std::move(w);
  return nextWatcher_++;
}

void TouchDispatcher::removeWatcher(int id) { watchers_.erase(id); }

bool TouchDispatcher::deliver(Node& n, TouchEvent& ev) {
  if (!n.onTouch) return false;
  auto keep = n.shared_from_this();  // the handler may remove the node
  ev.target = &n;
  const std::string& owner = n.findOwnerTag();
  noteCallback(owner);
  OwnerScope scope(owner);
  ++handlerCalls;
  auto handler = n.onTouch;  // the handler may replace itself
  return handler(ev);
}

void TouchDispatcher::collect(Node& n, const TouchEvent& ev, std::vector<Found>& out) {
  if (n.passesTouches) return;
  // isHitTestable lifts only this node's own check. Otherwise a hidden group returns here, and its
  // children are not searched either.
  if (!n.isVisible && !n.isHitTestable) return;
  if (n.alpha <= 0 && !n.isHitTestable) return;
  if (auto* g = dynamic_cast<Group*>(&n)) {
    // Last child first and the group itself after its children, so `out` runs from topmost to
    // lowest.
    for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) collect(**it, ev, out);
  }
  if (!n.onTouch || n.removed()) return;
  const Bounds own = n.contentBounds();
  if (own.contains(ev.x, ev.y)) {
    out.push_back({n.shared_from_this(), true, 0});
  } else if (n.touchMin > 0 && n.touchBounds().contains(ev.x, ev.y)) {
    // Distance to the box, 0 on an axis where the point lies within it: for x from 100 to 120, a
    // touch at 130 gives dx 10.
    const float dx = std::max({own.xMin - ev.x, 0.f, ev.x - own.xMax});
    const float dy = std::max({own.yMin - ev.y, 0.f, ev.y - own.yMax});
    out.push_back({n.shared_from_this(), false, std::hypot(dx, dy)});
  }
}

bool TouchDispatcher::hit(Node& root, TouchEvent& ev) {
  // Topmost first, as drawn. A touch on a picture is that node's; the grown
  // margins of small controls come before a plain surface they lie over (a
  // backdrop, a panel, a modal blocker), the nearest first, and never take a
  // touch from another control's picture or from anything drawn above them.
  std::vector<Found> found;
  collect(root, ev, found);
  std::vector<Node*> order;
  auto firstPicture = std::find_if(found.begin(), found.end(), [](const Found& f) { return f.onPicture; });
  // Margins count only if the topmost picture hit has no touchMin, or if no picture was hit at
  // all.
  if (firstPicture == found.end() || firstPicture->node->touchMin <= 0) {
    std::vector<Found> margins;
    for (auto it = found.begin(); it != firstPicture; ++it) margins.push_back(*it);
    std::stable_sort(margins.begin(), margins.end(),
                     [](const Found& a, const Found& b) { return a.distance < b.distance; });
    for (auto& m : margins) order.push_back(m.node.get());
  }
  for (auto it = firstPicture; it != found.end(); ++it)
    if (it->onPicture) order.push_back(it->node.get());
  for (Node* n : order) {
    // An earlier handler may have removed this node. The pointer is still valid because `found`
    // holds a reference.
    if (n->removed()) continue;
    if (deliver(*n, ev)) return true;
  }
  return false;
}

bool TouchDispatcher::dispatch(Node& root, TouchEvent ev) {
  if (ev.phase == TouchPhase::Began) starts_[ev.id] = {ev.x, ev.y};
  auto st = starts_.find(ev.id);
  if (st != starts_.end()) {
    ev.xStart = st->second.first;
    ev.yStart = st->second.second;
  } else {
    ev.xStart = ev.x;
    ev.yStart = ev.y;
  }
  bool ending = ev.phase == TouchPhase::Ended || ev.phase == TouchPhase::Cancelled;
  if (!watchers_.empty()) {
    // A watcher may add or remove watchers, so the loop runs over a copy and skips those removed
    // meanwhile.
    auto ws = watchers_;
    for (auto& [id, w] : ws)
      if (watchers_.count(id)) w(ev);
  }
  if (blocked) {
    // A touch that ends while blocked must still be forgotten, or a later one with the same id
    // would inherit its focus.
    if (ending) {
      starts_.erase(ev.id);
      focus_.erase(ev.id);
    }
    return false;
  }
  bool claimed = false;
  if (Node* f = focus(ev.id)) {
    // Focus claims the touch whatever the handler returns, so neither the tree nor the globals get
    // it.
    claimed = deliver(*f, ev) || true;
  } else {
    focus_.erase(ev.id);
    claimed = hit(root, ev);
    if (!claimed) {
      auto gl = globals_;
      for (auto& [id, g] : gl) {
        if (!globals_.count(id)) continue;
        ++handlerCalls;
        if (g(ev)) {
          claimed = true;
          break;
        }
      }
    }
  }
  // Cleared after delivery, so focus is still set while the handlers see the end of the touch.
  if (ending) {
    starts_.erase(ev.id);
    focus_.erase(ev.id);
  }
  return claimed;
}

namespace {
// Not owned: it must be reset before the dispatcher it points to is destroyed.
TouchDispatcher* g_dispatcher = nullptr;
}
void setControlDispatcher(TouchDispatcher* d) { g_dispatcher = d; }
TouchDispatcher* controlDispatcher() { return g_dispatcher; }

}  // namespace eng
