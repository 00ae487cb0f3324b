#pragma once
// Skeleton data: the immutable description of an animated character read from
// its JSON file (bones, slots, region attachments, animations). Skeletons and
// animation states are built on it. The file format is described in
// assets/skeleton-format.md.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/display/node.h"

namespace eng {

// A malformed, truncated or unreadable skeleton file. The message names the file
// and the fault ("koala/koala.json: bones[2] \"arm\": parent \"torso\" does not exist").
class SkeletonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BoneData {
  std::string name;
  int parent = -1;  // index into SkeletonData::bones, -1 for a root bone
  float length = 0;
  float x = 0, y = 0, rotation = 0;  // rotation in degrees, counter-clockwise (y up)
  float scaleX = 1, scaleY = 1;
};

// A picture fixed to a slot's bone. Its (x, y) is the picture's centre in the
// bone's space; width and height are its size in skeleton units (already
// multiplied by the load scale), or 0 to use the image's natural size times the scale.
struct RegionAttachment {
  std::string name;
  std::string image;  // image name inside the character's "images/" folder, without ".png"
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float width = 0, height = 0;
  // The attachment's own transform in the bone's space (y up).
  Affine local;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Color color;
  int attachment = -1;  // setup attachment: index into attachments, -1 for none
  std::vector<RegionAttachment> attachments;
  int findAttachment(std::string_view name) const;
};

// Interpolation from one key to the next.
struct Curve {
  enum Type : uint8_t { Linear, Stepped, Bezier } type = Linear;
  // Bezier: the curve sampled at kSamples evenly spaced parameter values
  // (x, y pairs, x rising from 0 to 1), read by linear search and interpolation.
  static constexpr int kSamples = 16;
  std::array<float, kSamples * 2> samples{};
  static Curve bezier(float cx1, float cy1, float cx2, float cy2);
  // Maps the fraction of time between two keys to the fraction of the change.
  float apply(float p) const;
};

// Key times of one timeline and the curve from each key to the next.
struct Keys {
  std::vector<float> times;
  std::vector<Curve> curves;
  // Index of the last key at or before t, or -1 when t comes before the first key
  // (the timeline then leaves the setup pose alone); *frac receives the eased
  // fraction of the way to the next key (0 on the last key).
  int locate(float t, float* frac) const;
};

struct RotateTimeline {
  int bone = 0;
  Keys keys;
  std::vector<float> angles;  // degrees added to the bone's setup rotation
};

struct Vec2Timeline {
  int bone = 0;
  Keys keys;
  std::vector<Vec2> values;  // translate: offset added to setup x, y; scale: factors of setup scale
};

struct ColorTimeline {
  int slot = 0;
  Keys keys;
  std::vector<Color> colors;
};

// Attachment changes are always stepped.
struct AttachmentTimeline {
  int slot = 0;
  std::vector<float> times;
  std::vector<int> attachments;  // index into the slot's attachments, -1 for none
};

struct DrawOrderTimeline {
  std::vector<float> times;
  std::vector<std::vector<int>> orders;  // each a permutation of the slot indices, back to front
};

struct Animation {
  std::string name;
  float duration = 0;  // the time of its last key
  std::vector<RotateTimeline> rotate;
  std::vector<Vec2Timeline> translate;
  std::vector<Vec2Timeline> scale;
  std::vector<ColorTimeline> color;
  std::vector<AttachmentTimeline> attachment;
  std::vector<DrawOrderTimeline> drawOrder;  // at most one
};

struct SkeletonData {
  std::string fileName;  // as given when loading; named in errors and logs
  std::string imageDir;  // folder of the skeleton file: images are imageDir + "/images/" + name + ".png"
  float scale = 1;       // the load scale that lengths, positions and sizes were multiplied by
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // in setup draw order, back to front
  std::vector<Animation> animations;

  int findBone(std::string_view name) const;
  int findSlot(std::string_view name) const;
  const Animation* findAnimation(std::string_view name) const;
  // The logical image name of an attachment: imageDir + "/images/" + image + ".png".
  std::string imagePath(const RegionAttachment& a) const;
};

// Checks a parsed skeleton document against the format. Returns every fault
// found (empty when the document is sound), each starting with fileName.
std::vector<std::string> validateSkeleton(const nlohmann::json& doc, const std::string& fileName);

// Builds skeleton data from a parsed document at a scale that multiplies every
// length, position and size. Throws SkeletonError on any fault.
std::shared_ptr<const SkeletonData> skeletonDataFromJson(const nlohmann::json& doc, const std::string& fileName,
                                                         float scale);

// Parses JSON text (size and nesting depth are limited) and builds the data.
// Throws SkeletonError on any fault, including a truncated or malformed text.
std::shared_ptr<const SkeletonData> parseSkeletonData(std::string_view text, const std::string& fileName,
                                                      float scale);

// Reads a skeleton file from a path on disk; fileName names it in errors and
// gives the image folder. Throws SkeletonError.
std::shared_ptr<const SkeletonData> readSkeletonFile(const std::filesystem::path& path, const std::string& fileName,
                                                     float scale);

// Reads a skeleton by its logical asset name ("koala/koala.json"). Throws SkeletonError.
std::shared_ptr<const SkeletonData> readSkeletonData(const std::string& logicalName, float scale);

// The same without exceptions: data is null and error holds the message on failure.
struct SkeletonLoad {
  std::shared_ptr<const SkeletonData> data;
  std::string error;
};
SkeletonLoad tryReadSkeletonData(const std::string& logicalName, float scale);

}  // namespace eng
