/*
 * Does the geometry and bookkeeping of the display tree. A node stores only its own pose; its
 * place in content space is worked out on request by walking up the parent_ links, so nothing
 * needs updating when an ancestor moves. Group keeps children_, parent_ and removed_ in step:
 * insertAt links a child, while remove, clear and the destructor unlink it. A node asked to detach
 * or to change its place in the order passes that on to its parent.
 */
#include "engine/display/node.h"

#include <algorithm>
#include <cmath>

namespace eng {

FadeWeights fadeWeights(Fade f, float a) {
  a = std::clamp(a, 0.f, 1.f);
  if (f == Fade::Plain) return {a, a};
  // Cubic and quartic ease-out of alpha: at half alpha 0.875 of the backdrop
  // is hidden and 0.94 of the colour laid on, at a quarter 0.58 and 0.68; both
  // reach 0 with alpha. Colour above coverage adds a little light, which keeps
  // the picture as bright as it is over darker backdrops.
  const float k = 1 - a;
  return {1 - k * k * k, 1 - k * k * k * k};
}


Affine Affine::operator*(const Affine& o) const {
  Affine r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

Affine Affine::inverse() const {
  float det = a * d - b * c;
  // A node scaled to zero has no inverse. The all-zero matrix maps every point to (0, 0) instead
  // of dividing by zero.
  if (std::fabs(det) < 1e-12f) return Affine{0, 0, 0, 0, 0, 0};
  float id = 1.f / det;
  Affine r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  // The offset goes through the inverted linear part, so r.a to r.d must be set first. With scale
  // 2 and tx 10, r.a is 0.5 and r.tx is -5: content x 14 comes back as 7 - 5 = 2.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Scales first, then rotates, then moves: with 90 degrees and sx 2, local (1, 0) lands at about
// (x, y + 2).
Affine Affine::make(float x, float y, float rotationDeg, float sx, float sy) {
  Affine r;
  if (rotationDeg == 0) {
    r.a = sx;
    r.d = sy;
  } else {
    float rad = rotationDeg * 3.14159265358979f / 180.f;
    float cs = std::cos(rad), sn = std::sin(rad);
    r.a = cs * sx;
    r.b = sn * sx;
    r.c = -sn * sy;
    r.d = cs * sy;
  }
  r.tx = x;
  r.ty = y;
  return r;
}

float Node::getProp(Prop p) const {
  switch (p) {
    case Prop::X: return x;
    case Prop::Y: return y;
    case Prop::Rotation: return rotation;
    case Prop::XScale: return xScale;
    case Prop::YScale: return yScale;
    case Prop::Alpha: return alpha;
    case Prop::Width: return width();
    case Prop::Height: return height();
    case Prop::Scale: return xScale;
    default: return 0;
  }
}

// Width and Height go through virtual setters that do nothing in Node, so a type without its own
// setters ignores the write.
void Node::setProp(Prop p, float v) {
  switch (p) {
    case Prop::X: x = v; break;
    case Prop::Y: y = v; break;
    case Prop::Rotation: rotation = v; break;
    case Prop::XScale: xScale = v; break;
    case Prop::YScale: yScale = v; break;
    case Prop::Alpha: alpha = v; break;
    case Prop::Width: setWidth(v); break;
    case Prop::Height: setHeight(v); break;
    case Prop::Scale: xScale = yScale = v; break;
    default: break;
  }
}

void Node::removeSelf() {
  removed_ = true;
  // The parent may hold the last reference: this node can be gone after the call.
  if (parent_) parent_->remove(this);
}

void Node::toFront() {
  if (parent_) parent_->moveToFront(this);
}
void Node::toBack() {
  if (parent_) parent_->moveToBack(this);
}

Affine Node::localTransform() const { return Affine::make(x, y, rotation, xScale, yScale); }

Affine Node::contentTransform() const {
  Affine m = localTransform();
  // Each parent multiplies from the left, nearest first, so a point passes through the node's own
  // pose, then its parent's, and so on up to the root.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Vec2 Node::localToContent(float lx, float ly) const { return contentTransform().apply(lx, ly); }
Vec2 Node::contentToLocal(float cx, float cy) const { return contentTransform().inverse().apply(cx, cy); }

Bounds Node::localBox() const {
  float w = width(), h = height();
  return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

static Bounds transformBox(const Affine& m, const Bounds& b) {
  // After a rotation any corner can be the outermost, so all four count. A box from -1 to 1 turned
  // by 45 degrees spans about -1.41 to 1.41.
  Vec2 p[4] = {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin), m.apply(b.xMin, b.yMax),
               m.apply(b.xMax, b.yMax)};
  Bounds r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (auto& q : p) {
    r.xMin = std::min(r.xMin, q.x);
    r.yMin = std::min(r.yMin, q.y);
    r.xMax = std::max(r.xMax, q.x);
    r.yMax = std::max(r.yMax, q.y);
  }
  return r;
}

Bounds Node::contentBounds() const { return transformBox(contentTransform(), localBox()); }

// Only a side shorter than `side` grows: 20 by 60 with side 44 becomes 44 by 60.
Bounds grownTo(const Bounds& b, float side) {
  if (side <= 0) return b;
  const float cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  const float hw = std::max(b.xMax - b.xMin, side) / 2, hh = std::max(b.yMax - b.yMin, side) / 2;
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

Bounds Node::touchBounds() const { return grownTo(contentBounds(), touchMin); }

bool Node::effectivelyVisible() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->isVisible) return false;
    a *= n->alpha;
  }
  return a > 0;
}

const Node* Node::root() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

const std::string& Node::findOwnerTag() const {
  // The nearest tag wins, the node's own first. The static string gives the returned reference
  // something lasting to bind to.
  for (const Node* n = this; n; n = n->parent_)
    if (!n->ownerTag.empty()) return n->ownerTag;
  static const std::string none;
  return none;
}

// ---- Group ----

GroupPtr Group::create() { return GroupPtr(new Group()); }

// Children that outlive their group (held elsewhere) must not point at it.
Group::~Group() {
  for (auto& c : children_) {
    c->parent_ = nullptr;
    c->removed_ = true;
  }
}

void Group::insert(NodePtr child) { insertAt(children_.size(), std::move(child)); }

void Group::insertAt(size_t index, NodePtr child) {
  if (!child || child.get() == this) return;
  NodePtr keep = child;  // the old parent may hold the last reference
  // Unlinking first keeps a node out of two child lists at once. It also sets removed_, so that
  // flag is cleared only afterwards.
  if (child->parent_) child->parent_->remove(child.get());
  child->parent_ = this;
  child->removed_ = false;
  // Clamped after the removal, which may have shortened this same list: moving A to index 2 in [A,
  // B, C] first leaves [B, C], then gives [B, C, A].
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<long>(index), std::move(child));
}

void Group::remove(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const NodePtr& p) { return p.get() == child; });
  if (it == children_.end()) return;
  NodePtr keep = *it;  // destroy after the vector is consistent
  keep->parent_ = nullptr;
  keep->removed_ = true;
  children_.erase(it);
}

void Group::clear() {
  // The children die only when `old` goes out of scope. By then they are unlinked and the group is
  // already empty, whatever their destructors do.
  auto old = std::move(children_);
  children_.clear();
  for (auto& c : old) {
    c->parent_ = nullptr;
    c->removed_ = true;
  }
}

void Group::moveToFront(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const NodePtr& p) { return p.get() == child; });
  if (it == children_.end()) return;
  NodePtr keep = *it;
  children_.erase(it);
  children_.push_back(std::move(keep));
}

void Group::moveToBack(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const NodePtr& p) { return p.get() == child; });
  if (it == children_.end()) return;
  NodePtr keep = *it;
  children_.erase(it);
  children_.insert(children_.begin(), std::move(keep));
}

Bounds Group::contentBounds() const {
  // The inverted box means "nothing yet", since empty() is true for it. A box of zero size is not
  // empty and does count.
  Bounds r{1, 1, 0, 0};
  for (auto& c : children_) {
    Bounds b = c->contentBounds();
    if (b.empty()) continue;
    if (r.empty()) r = b;
    else {
      r.xMin = std::min(r.xMin, b.xMin);
      r.yMin = std::min(r.yMin, b.yMin);
      r.xMax = std::max(r.xMax, b.xMax);
      r.yMax = std::max(r.yMax, b.yMax);
    }
  }
  if (r.empty()) {
    Vec2 o = localToContent(0, 0);
    return {o.x, o.y, o.x, o.y};
  }
  return r;
}

float Group::width() const {
  Bounds b = contentBounds();
  return b.xMax - b.xMin;
}
float Group::height() const {
  Bounds b = contentBounds();
  return b.yMax - b.yMin;
}

}  // namespace eng
