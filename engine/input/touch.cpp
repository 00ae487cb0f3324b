#include "engine/input/touch.h"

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

bool TouchDispatcher::hit(Node& n, TouchEvent& ev) {
  if (n.passesTouches) return false;
  if (!n.isVisible && !n.isHitTestable) return false;
  if (n.alpha <= 0 && !n.isHitTestable) return false;
  if (auto* g = dynamic_cast<Group*>(&n)) {
    // Copy: handlers may change the children.
    std::vector<NodePtr> kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if ((*it)->parent() != g) continue;
      if (hit(**it, ev)) return true;
    }
    if (n.onTouch && !n.removed() && n.contentBounds().contains(ev.x, ev.y)) return deliver(n, ev);
    return false;
  }
  if (!n.onTouch || !n.contentBounds().contains(ev.x, ev.y)) return false;
  return deliver(n, ev);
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
  if (blocked) {
    if (ending) {
      starts_.erase(ev.id);
      focus_.erase(ev.id);
    }
    return false;
  }
  bool claimed = false;
  if (Node* f = focus(ev.id)) {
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
  if (ending) {
    starts_.erase(ev.id);
    focus_.erase(ev.id);
  }
  return claimed;
}

}  // namespace eng
