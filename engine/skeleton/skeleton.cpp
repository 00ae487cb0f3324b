/*
 * Poses a skeleton and mirrors the pose into display nodes. Changes to bones, slots or draw order
 * only alter stored values; updateWorldTransform() multiplies the local poses down the bone tree,
 * then syncDisplay() carries the result to the nodes. Those nodes are made on first use through
 * the image factory and cached per slot and attachment, with at most one per slot shown. Entries
 * of bones_, slots_ and views_ have the same indices as the skeleton data, and the raw data
 * pointers in them rely on data_ keeping that data alive.
 */
#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

#include "engine/display/shapes.h"

namespace eng {

std::function<void(const std::vector<std::string>&)> Skeleton::decodeAhead;

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
constexpr float kRadToDeg = 180.f / 3.14159265358979323846f;

// With the length equal to n, having no index out of range and none twice means that every index
// occurs: {0, 0, 2} fails at the second 0.
bool isPermutation(const std::vector<int>& order, size_t n) {
  if (order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (int i : order) {
    if (i < 0 || static_cast<size_t>(i) >= n || seen[i]) return false;
    seen[i] = true;
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- bones and slots

void Bone::setToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

// (a, b) is where the bone's x axis points, so a = 0, b = 1 gives 90. The result stays within -180
// to 180, so whole turns are lost.
float Bone::worldRotation() const { return std::atan2(b, a) * kRadToDeg; }
// A length has no sign: a mirrored bone reports a positive scale here, and a negative scaleX shows
// up as a half turn in worldRotation().
float Bone::worldScaleX() const { return std::hypot(a, b); }
float Bone::worldScaleY() const { return std::hypot(c, d); }

void Slot::setToSetupPose() {
  color = data->color;
  attachment = data->attachment;
}

// An index outside the list counts as no attachment, so code that writes Slot::attachment directly
// cannot make this read past the end.
const RegionAttachment* Slot::currentAttachment() const {
  if (attachment < 0 || attachment >= static_cast<int>(data->attachments.size())) return nullptr;
  return &data->attachments[attachment];
}

// ---------------------------------------------------------------- skeleton

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)), group_(Group::create()) {
  if (!data_) throw SkeletonError("a skeleton needs skeleton data");
  factory_ = &Skeleton::defaultImage;
  group_->name = data_->fileName;
  // A figure fades as one picture: its parts do not show through each other.
  group_->compose = Group::Compose::Whole;
  bones_.resize(data_->bones.size());
  for (size_t i = 0; i < bones_.size(); ++i) {
    bones_[i].data = &data_->bones[i];
    bones_[i].parent = data_->bones[i].parent;
  }
  // Parents before children, whatever order the file listed them in (the data
  // has no cycles: it was validated).
  std::vector<bool> placed(bones_.size(), false);
  // Each pass places the bones whose parent is already placed. If bone 0 is the child of root bone
  // 1, the first pass places 1 and the second places 0.
  while (updateOrder_.size() < bones_.size()) {
    size_t before = updateOrder_.size();
    for (size_t i = 0; i < bones_.size(); ++i) {
      int p = bones_[i].parent;
      if (!placed[i] && (p < 0 || placed[p])) {
        placed[i] = true;
        updateOrder_.push_back(static_cast<int>(i));
      }
    }
    if (updateOrder_.size() == before) break;  // unreachable for validated data
  }
  slots_.resize(data_->slots.size());
  views_.resize(slots_.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].data = &data_->slots[i];
    views_[i].nodes.resize(data_->slots[i].attachments.size());
    views_[i].refused.resize(data_->slots[i].attachments.size(), 0);
  }
  // Has to follow the loops above, since the reset reads through the data pointers; the decoding
  // below then reads the attachments it sets.
  setToSetupPose();
  // The pictures of its setup pose start decoding now; their nodes are made
  // only when the figure is first drawn.
  if (decodeAhead) {
    std::vector<std::string> pictures;
    for (const Slot& s : slots_)
      if (const RegionAttachment* ra = s.currentAttachment()) pictures.push_back(data_->imagePath(*ra));
    decodeAhead(pictures);
  }
}

Skeleton::~Skeleton() = default;

NodePtr Skeleton::defaultImage(const std::string& imagePath, const RegionAttachment&) {
  return Image::create(imagePath);
}

void Skeleton::setImageFactory(ImageFactory factory) {
  // An empty function selects the default factory, so factory_ can be called without a check.
  factory_ = factory ? std::move(factory) : ImageFactory(&Skeleton::defaultImage);
  for (auto& v : views_) {
    // The old node must leave the group before its pointer is cleared, or it would stay on screen
    // beside its replacement.
    if (v.shown >= 0 && v.nodes[v.shown]) v.nodes[v.shown]->removeSelf();
    v.shown = -1;
    std::fill(v.nodes.begin(), v.nodes.end(), nullptr);
    // A refusal holds only for the factory that gave it; the new one is asked again.
    std::fill(v.refused.begin(), v.refused.end(), 0);
  }
  orderDirty_ = true;
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (auto& b : bones_) b.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
  for (auto& s : slots_) s.setToSetupPose();
  // Slots are stored in setup draw order, so the setup order is simply 0, 1, 2 and so on.
  drawOrder_.resize(slots_.size());
  for (size_t i = 0; i < slots_.size(); ++i) drawOrder_[i] = static_cast<int>(i);
}

Bone* Skeleton::findBone(std::string_view name) {
  int i = data_->findBone(name);
  return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::findSlot(std::string_view name) {
  int i = data_->findSlot(name);
  return i < 0 ? nullptr : &slots_[i];
}

// The slot is looked up first, so an unknown slot fails even with an empty attachment name. Only
// the index changes here; the picture follows at the next updateWorldTransform().
bool Skeleton::setAttachment(std::string_view slot, std::string_view attachment) {
  Slot* s = findSlot(slot);
  if (!s) return false;
  if (attachment.empty()) {
    s->attachment = -1;
    return true;
  }
  int a = s->data->findAttachment(attachment);
  if (a < 0) return false;
  s->attachment = a;
  return true;
}

bool Skeleton::setDrawOrder(const std::vector<int>& order) {
  // syncDisplay() uses the entries as indices without checking them, so a bad order has to be
  // stopped here.
  if (!isPermutation(order, slots_.size())) return false;
  drawOrder_ = order;
  return true;
}

NodePtr Skeleton::slotNode(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(views_.size())) return nullptr;
  const SlotView& v = views_[slot];
  return v.shown >= 0 ? v.nodes[v.shown] : nullptr;
}

void Skeleton::updateWorldTransform() {
  for (int i : updateOrder_) {
    Bone& bone = bones_[i];
    float la, lb, lc, ld;
    // (la, lb) is the local x axis and (lc, ld) the y axis, each stretched by its scale. Without
    // rotation the sine and cosine can be skipped.
    if (bone.rotation == 0) {
      la = bone.scaleX, lb = 0, lc = 0, ld = bone.scaleY;
    } else {
      float rad = bone.rotation * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
      la = cs * bone.scaleX, lb = sn * bone.scaleX, lc = -sn * bone.scaleY, ld = cs * bone.scaleY;
    }
    if (bone.parent < 0) {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
      bone.worldX = bone.x, bone.worldY = bone.y;
    } else {
      // The parent's world values are already those of this update, because updateOrder_ lists it
      // earlier.
      const Bone& p = bones_[bone.parent];
      bone.a = p.a * la + p.c * lb;
      bone.b = p.b * la + p.d * lb;
      bone.c = p.a * lc + p.c * ld;
      bone.d = p.b * lc + p.d * ld;
      // With a parent at (10, 0) turned by 90 degrees (a = 0, b = 1, c = -1, d = 0), a child at x
      // = 5, y = 0 lands at (10, 5).
      bone.worldX = p.a * bone.x + p.c * bone.y + p.worldX;
      bone.worldY = p.b * bone.x + p.d * bone.y + p.worldY;
    }
  }
  syncDisplay();
}

// The reference n writes the new node straight into the cache. A refusal is remembered, so the
// factory is not asked again on every update.
NodePtr Skeleton::nodeFor(int slot, int attachment) {
  NodePtr& n = views_[slot].nodes[attachment];
  if (!n && !views_[slot].refused[attachment]) {
    const SlotData& sd = data_->slots[slot];
    const RegionAttachment& ra = sd.attachments[attachment];
    n = factory_(data_->imagePath(ra), ra);
    if (!n) {
      views_[slot].refused[attachment] = 1;
      return nullptr;
    }
    if (n->name.empty()) n->name = sd.name;
    // Width and height of 0 keep the image's natural size, times the load scale.
    float w = ra.width > 0 ? ra.width : n->width() * data_->scale;
    // Both sizes are worked out before either is set. A natural height of 100 at load scale 0.5
    // gives 50, while a height from the data is already scaled.
    float h = ra.height > 0 ? ra.height : n->height() * data_->scale;
    n->setWidth(w);
    n->setHeight(h);
  }
  return n;
}

void Skeleton::syncDisplay() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    SlotView& view = views_[i];
    int want = slot.currentAttachment() ? slot.attachment : -1;
    NodePtr node = want >= 0 ? nodeFor(static_cast<int>(i), want) : nullptr;
    // A refused picture is treated as no attachment, so the slot's previous picture is taken away
    // instead of lingering.
    if (!node) want = -1;
    if (view.shown != want) {
      if (view.shown >= 0 && view.nodes[view.shown]) view.nodes[view.shown]->removeSelf();
      view.shown = want;
      if (node) group_->insert(node);
      // Inserting a node pays no regard to draw order, so the pass at the end has to sort the
      // group again.
      orderDirty_ = true;
    }
    if (!node) continue;

    // World transform of the picture in skeleton space (y up) ...
    const Bone& bone = bones_[slot.data->bone];
    const Affine& l = slot.data->attachments[want].local;
    // The bone's world matrix times the attachment's own, composed as parent and child are in
    // updateWorldTransform().
    float a = bone.a * l.a + bone.c * l.b;
    float b = bone.b * l.a + bone.d * l.b;
    float c = bone.a * l.c + bone.c * l.d;
    float d = bone.b * l.c + bone.d * l.d;
    float tx = bone.a * l.tx + bone.c * l.ty + bone.worldX;
    float ty = bone.b * l.tx + bone.d * l.ty + bone.worldY;
    // ... seen with y down, as position, rotation and scale of the node. The
    // flip turns (a, b, c, d) into (a, -b, -c, d); shear, which a node cannot
    // show, is dropped.
    float sx = std::hypot(a, b);
    // The flip leaves the determinant unchanged, and its sign carries mirroring into yScale: a =
    // 2, d = -3, b = c = 0 gives sx = 2, det = -6 and yScale = -3.
    float det = a * d - b * c;
    node->x = tx;
    node->y = -ty;
    if (sx > 1e-6f) {
      // Negating b turns the angle over for y down: 90 degrees counter-clockwise in the skeleton
      // becomes -90 on the node.
      node->rotation = std::atan2(-b, a) * kRadToDeg;
      node->xScale = sx;
      node->yScale = det / sx;
    } else {
      // A collapsed x axis has no direction and cannot be divided by, so the angle and the
      // remaining scale come from the y axis.
      node->rotation = std::atan2(c, d) * kRadToDeg;
      node->xScale = 0;
      node->yScale = std::hypot(c, d);
    }
    const Color& col = slot.color;
    // Opacity goes into the node's alpha alone; the tint keeps alpha 1 so that it does not count
    // twice.
    node->tint = {std::clamp(col.r, 0.f, 1.f), std::clamp(col.g, 0.f, 1.f), std::clamp(col.b, 0.f, 1.f), 1.f};
    node->alpha = std::clamp(col.a, 0.f, 1.f);
  }

  // shownOrder_ starts empty, so it differs from the draw order of any skeleton with slots. For
  // {2, 0, 1} the nodes come forward in that order, which leaves slot 1 on top.
  if (orderDirty_ || shownOrder_ != drawOrder_) {
    // Bring the slots' nodes to the front in draw order; other nodes that a
    // caller put in the group stay behind them.
    for (int s : drawOrder_) {
      const SlotView& v = views_[s];
      if (v.shown >= 0 && v.nodes[v.shown]) v.nodes[v.shown]->toFront();
    }
    shownOrder_ = drawOrder_;
    orderDirty_ = false;
  }
}

}  // namespace eng
