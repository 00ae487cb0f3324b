#pragma once
// A posable instance of skeleton data with its own display group. Each slot
// that shows an attachment has one image node in the group; updateWorldTransform()
// computes the bones' world transforms and places, scales, rotates, tints and
// orders those nodes. Skeleton space has y up; the group's space (the screen) has
// y down, so the skeleton's origin sits at the group's (x, y) and its y flips.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/node.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  // Local pose, relative to the parent (rotation in degrees, counter-clockwise).
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // World transform in skeleton space (y up), set by updateWorldTransform():
  // a point (px, py) of the bone maps to (a*px + c*py + worldX, b*px + d*py + worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  void setToSetupPose();
  float worldRotation() const;  // degrees, counter-clockwise
  float worldScaleX() const;
  float worldScaleY() const;
};

struct Slot {
  const SlotData* data = nullptr;
  Color color;
  int attachment = -1;  // index into data->attachments, -1 for none
  void setToSetupPose();
  const RegionAttachment* currentAttachment() const;
};

// Makes the display node of a region attachment. imagePath is the attachment's
// logical image name ("koala/images/head.png").
using ImageFactory = std::function<NodePtr(const std::string& imagePath, const RegionAttachment&)>;

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Starts decoding the pictures of a new figure's setup pose ahead of their
  // first draw (set by the engine while it has a renderer; empty otherwise).
  static std::function<void(const std::vector<std::string>&)> decodeAhead;

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& dataPtr() const { return data_; }

  // The group that holds the slots' images in draw order. Place it and insert it
  // into a parent; the skeleton keeps it for its whole life.
  const GroupPtr& group() const { return group_; }

  // Replaces the image factory. Nodes made by the previous one are dropped and
  // made again by the new one at the next updateWorldTransform().
  void setImageFactory(ImageFactory factory);
  // The default factory: Image::create(imagePath).
  static NodePtr defaultImage(const std::string& imagePath, const RegionAttachment& a);

  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();

  // Computes world transforms and brings the display group up to date.
  void updateWorldTransform();

  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* findBone(std::string_view name);
  Slot* findSlot(std::string_view name);

  // Shows the named attachment in the named slot ("" for none). False, and no
  // change, when either name is unknown.
  bool setAttachment(std::string_view slot, std::string_view attachment);

  // Slot indices, back to front.
  const std::vector<int>& drawOrder() const { return drawOrder_; }
  // Takes a new order; ignored (false) unless it lists every slot exactly once.
  bool setDrawOrder(const std::vector<int>& order);

  // The node that currently shows the slot's attachment, or null (after updateWorldTransform()).
  NodePtr slotNode(int slot) const;

  // A point of the skeleton's space (y up) in the group's space (y down).
  static Vec2 toGroup(float sx, float sy) { return {sx, -sy}; }

 private:
  friend class AnimationState;
  struct SlotView {
    std::vector<NodePtr> nodes;  // one per attachment of the slot, made on first use
    std::vector<char> refused;   // the factory gave no node: do not ask again
    int shown = -1;              // attachment whose node is in the group
  };

  std::shared_ptr<const SkeletonData> data_;
  GroupPtr group_;
  ImageFactory factory_;
  std::vector<Bone> bones_;
  std::vector<int> updateOrder_;  // parents before children
  std::vector<Slot> slots_;
  std::vector<int> drawOrder_;
  std::vector<int> shownOrder_;  // the draw order the group's children were last put in
  std::vector<SlotView> views_;
  bool orderDirty_ = true;

  void syncDisplay();
  NodePtr nodeFor(int slot, int attachment);
};

}  // namespace eng
