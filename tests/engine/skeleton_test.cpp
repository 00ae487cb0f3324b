/*
 * Follows a skeleton from its JSON text to the nodes it places in a group, using a small fixture
 * file and documents built in memory. Most tests go through Rig, where one SkeletonData is shared
 * by a Skeleton and an AnimationState. A frame is update, then apply, then updateWorldTransform:
 * time moves first, the pose is written to the bones next, and world transforms and image nodes
 * follow from that pose. The format tests break a valid document in one way at a time and look for
 * the file name and the fault in the error. The last test measures the time of a frame with thirty
 * characters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"

using namespace eng;
using nlohmann::json;

namespace {

// Built from the source directory set at compile time, so the tests do not depend on the directory
// they are run from.
const std::filesystem::path kFixture = std::filesystem::path(CM_SOURCE_DIR) / "tests/engine/fixtures/skeleton_small.json";
// The asset name given along with the fixture, not its path on disk. Error messages begin with it,
// and the image folder is derived from its directory part.
const char* kName = "critter/critter.json";

// Read in binary so that the text has exactly the bytes of the file. The truncation test cuts it
// at every length.
std::string fixtureText() {
  std::ifstream in(kFixture, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the file anew on each call, so two calls give two separate SkeletonData objects with equal
// content. A bad scale ends in a SkeletonError.
std::shared_ptr<const SkeletonData> fixture(float scale = 1) { return readSkeletonFile(kFixture, kName, scale); }

// A skeleton of the fixture with its animation state, posed like a character's first frame.
struct Rig {
  // Declared first because members are initialised in this order and the constructor builds the
  // others from it.
  std::shared_ptr<const SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
  std::shared_ptr<AnimationStateData> stateData;
  // Held by pointer so that a listener can destroy the state in the middle of an update.
  std::unique_ptr<AnimationState> state;

  explicit Rig(float scale = 1) : data(fixture(scale)) {
    skeleton = std::make_unique<Skeleton>(data);
    stateData = std::make_shared<AnimationStateData>(data);
    state = std::make_unique<AnimationState>(stateData);
    // Several tests read bones and nodes without taking a step, so the setup pose has to be worked
    // out here.
    skeleton->updateWorldTransform();
  }
  // Plays one frame. With 0 seconds no time passes, but a newly set animation is still applied to
  // the bones and nodes.
  void step(float seconds) {
    state->update(seconds);
    state->apply(*skeleton);
    skeleton->updateWorldTransform();
  }
  // The name must exist in the fixture, since the pointer found is dereferenced unchecked.
  const Bone& bone(const char* name) { return *skeleton->findBone(name); }
  // Gives a null pointer while the slot shows no image, which the tests use to check for an empty
  // slot.
  NodePtr node(const char* slot) { return skeleton->slotNode(data->findSlot(slot)); }
  // An empty track gives an empty name, so a test can compare without a null check.
  std::string currentName(int track = 0) {
    auto e = state->current(track);
    return e ? e->name() : "";
  }
};

constexpr float kEps = 1e-3f;

// ---------------------------------------------------------------- setup pose

TEST(Skeleton, SetupPoseWorldTransformsFollowTheBoneTree) {
  Rig r;
  const Bone& body = r.bone("body");
  EXPECT_NEAR(body.worldX, 10, kEps);
  EXPECT_NEAR(body.worldY, 20, kEps);
  EXPECT_NEAR(body.worldRotation(), 90, kEps);
  // head is listed before its parent in the file: it must still be placed after it.
  const Bone& head = r.bone("head");
  EXPECT_NEAR(head.worldX, 10, kEps);
  // The body is turned by 90 degrees, so its own x axis points up and a child's offset along it
  // raises world y. The head sits 40 above the body's 20, the arm 20 above it.
  EXPECT_NEAR(head.worldY, 60, kEps);
  // The head's own setup rotation of -90 cancels the 90 it inherits.
  EXPECT_NEAR(head.worldRotation(), 0, kEps);
  EXPECT_NEAR(head.worldScaleX(), 2, kEps);
  EXPECT_NEAR(head.worldScaleY(), 1, kEps);
  const Bone& arm = r.bone("arm");
  EXPECT_NEAR(arm.worldX, 10, kEps);
  EXPECT_NEAR(arm.worldY, 40, kEps);
  EXPECT_NEAR(arm.worldRotation(), 90, kEps);
}

// Expected placement of a slot's image in the group. w and h are sizes before scaling: the head is
// 40 wide with an x scale of 2, so it covers 80 on screen.
struct NodeCase {
  const char* slot;
  float x, y, rotation, xScale, yScale, w, h;
};

TEST(Skeleton, SetupPosePlacesImagesWithYFlipped) {
  Rig r;
  // Worked out by hand from the fixture: skeleton y up becomes screen y down.
  const NodeCase cases[] = {
      {"body", 10, -40, 0, 1, 1, 30, 50},
      {"arm", 10, -55, -90, 1, 1, 30, 10},  // the arm points up: -90 on screen
      {"head", 10, -70, 0, 2, 1, 40, 40},
      {"eye", 20, -72, 0, 2, 1, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    NodePtr n = r.node(c.slot);
    ASSERT_TRUE(n);
    // All images are direct children of the group, whatever the depth of their bone. Their
    // coordinates therefore already contain the whole chain of bones.
    EXPECT_EQ(n->parent(), r.skeleton->group().get());
    EXPECT_NEAR(n->x, c.x, kEps);
    EXPECT_NEAR(n->y, c.y, kEps);
    EXPECT_NEAR(n->rotation, c.rotation, kEps);
    EXPECT_NEAR(n->xScale, c.xScale, kEps);
    EXPECT_NEAR(n->yScale, c.yScale, kEps);
    EXPECT_NEAR(n->width(), c.w, kEps);
    EXPECT_NEAR(n->height(), c.h, kEps);
  }
  // The slot colour tints the eye and sets its opacity.
  NodePtr eye = r.node("eye");
  EXPECT_NEAR(eye->tint.r, 1, kEps);
  EXPECT_NEAR(eye->tint.g, 0, kEps);
  // The opacity is stored as a byte: 128 of 255 gives about 0.502.
  EXPECT_NEAR(eye->alpha, 128 / 255.f, kEps);

  // Placed on screen, the group carries its images along.
  r.skeleton->group()->setPos(100, 200);
  Bounds b = r.node("head")->contentBounds();
  // The group's 100 plus the head's 10, less half of 40 x 2. The height is not scaled, so y uses
  // half of 40, which is 20.
  EXPECT_NEAR(b.xMin, 100 + 10 - 40, kEps);
  EXPECT_NEAR(b.xMax, 100 + 10 + 40, kEps);
  EXPECT_NEAR(b.yMin, 200 - 70 - 20, kEps);
  EXPECT_NEAR(b.yMax, 200 - 70 + 20, kEps);
}

// Scale factors must stay as they are. If the load scale went into them as well as into the sizes,
// images would shrink twice.
TEST(Skeleton, LoadScaleMultipliesLengthsPositionsAndSizesOnly) {
  Rig r(0.5f);
  EXPECT_NEAR(r.bone("head").worldY, 30, kEps);
  EXPECT_NEAR(r.bone("head").worldScaleX(), 2, kEps);
  // The body's length is 40 in the file.
  EXPECT_NEAR(r.data->bones[r.data->findBone("body")].length, 20, kEps);
  NodePtr head = r.node("head");
  EXPECT_NEAR(head->x, 5, kEps);
  EXPECT_NEAR(head->y, -35, kEps);
  EXPECT_NEAR(head->width(), 20, kEps);
  // Still 2 as at full size: the width of 20 already holds the load scale.
  EXPECT_NEAR(head->xScale, 2, kEps);
}

TEST(Skeleton, DefaultFactoryLoadsImagesFromTheCharactersImageFolder) {
  Rig r;
  // Made up of the directory of the asset name, then images, then the attachment's image name with
  // .png.
  EXPECT_EQ(r.node("head")->assetName(), "critter/images/head.png");
  // The attachment is called eye-open but names its image eye_open. The path uses the image name.
  EXPECT_EQ(r.node("eye")->assetName(), "critter/images/eye_open.png");
  // Nodes carry their slot's name so that dumps and tests can find them.
  EXPECT_EQ(r.node("eye")->name, "eye");
}

TEST(Skeleton, ReplacedFactoryMakesEveryImageAgain) {
  Rig r;
  std::vector<std::string> made;
  // Records the path and the attachment's name side by side, because the two may differ.
  r.skeleton->setImageFactory([&](const std::string& path, const RegionAttachment& a) -> NodePtr {
    made.push_back(path + "|" + a.name);
    return Image::create("other/" + a.image + ".png");
  });
  r.skeleton->updateWorldTransform();
  // The factory is asked in the order of the slots, and only for the attachments now showing. The
  // closed eye is not requested yet.
  EXPECT_EQ(made, (std::vector<std::string>{"critter/images/body.png|body", "critter/images/arm.png|arm",
                                            "critter/images/head.png|head", "critter/images/eye_open.png|eye-open"}));
  // Four and not eight: the nodes of the old factory have left the group.
  EXPECT_EQ(r.skeleton->group()->numChildren(), 4u);
  EXPECT_EQ(r.node("eye")->assetName(), "other/eye_open.png");
  // A factory's node gets the attachment's size.
  EXPECT_NEAR(r.node("eye")->width(), 6, kEps);
  r.skeleton->updateWorldTransform();
  EXPECT_EQ(made.size(), 4u) << "images are made once, not at every update";
}

TEST(Skeleton, FactoryGivingNoNodeLeavesTheSlotEmptyAndIsNotAskedAgain) {
  Rig r;
  int eyeCalls = 0;
  // The return type is written out because one branch returns nullptr and the other an image
  // pointer, from which no common type could be deduced.
  r.skeleton->setImageFactory([&](const std::string& path, const RegionAttachment& a) -> NodePtr {
    if (a.name == "eye-open") {
      ++eyeCalls;
      return nullptr;
    }
    return Image::create(path);
  });
  // Three updates, so that a slot asked again after a null answer would show up as more than one
  // call.
  for (int i = 0; i < 3; ++i) r.skeleton->updateWorldTransform();
  EXPECT_FALSE(r.node("eye"));
  EXPECT_EQ(r.skeleton->group()->numChildren(), 3u);
  EXPECT_EQ(eyeCalls, 1);
}

// ---------------------------------------------------------------- timelines

TEST(Animation, KeyedRotationAtMidKeyInterpolates) {
  Rig r;
  r.state->setAnimation(0, "standby", true);
  r.step(0.25f);  // halfway from 0 to 20 degrees
  // Keyed rotations are offsets to the setup rotation, here -90, so the bone's local angle is -80.
  // With the body's 90 the world angle becomes 10.
  EXPECT_NEAR(r.bone("head").rotation, -90 + 10, kEps);
  EXPECT_NEAR(r.bone("head").worldRotation(), 10, kEps);
  EXPECT_NEAR(r.node("head")->rotation, -10, kEps);  // counter-clockwise is negative on screen
  r.step(0.5f);  // 0.75: halfway back down
  EXPECT_NEAR(r.bone("head").worldRotation(), 10, kEps);
  r.step(0.5f);  // loops: 1.25 plays as 0.25
  EXPECT_NEAR(r.bone("head").worldRotation(), 10, kEps);
}

// One animation sampled at one time, played without looping.
struct CurveCase {
  const char* animation;
  float time;
  float armOffset;  // degrees added to the arm's setup rotation
};

TEST(Animation, CurvesShapeTheChangeBetweenKeys) {
  const CurveCase cases[] = {
      {"wave", 0.25f, 22.5f},  // linear
      {"steps", 0.5f, 0},      // stepped holds the first key ...
      {"steps", 0.99f, 0},
      {"steps", 1.0f, 90},     // ... until the next one
      {"eased", 0.5f, 50},     // a symmetric ease passes the middle at the middle
      {"wave", 5.0f, 90},      // not looping: holds the last key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
    // A new rig for each case, so that the time starts at 0 and nothing is left from the case
    // before.
    Rig r;
    r.state->setAnimation(0, c.animation, false);
    r.step(c.time);
    // The arm's setup rotation is 0, so its local rotation equals the offset. For "wave" at 0.25 s
    // that is a quarter of 90, or 22.5.
    EXPECT_NEAR(r.bone("arm").rotation, c.armOffset, 1e-2f);
  }
  // The ease is slow at both ends.
  Rig r;
  r.state->setAnimation(0, "eased", false);
  r.step(0.2f);
  // A straight line through 50 at 0.5 s would be at 20 here. The ease has to stay below 12, yet
  // must have started.
  EXPECT_LT(r.bone("arm").rotation, 20 * 0.6f);
  EXPECT_GT(r.bone("arm").rotation, 0);
}

TEST(Animation, TranslateAddsToSetupAndScaleMultipliesIt) {
  Rig r;
  r.state->setAnimation(0, "jump", false);
  r.step(0.25f);
  const Bone& root = r.bone("root");
  EXPECT_NEAR(root.y, 5, kEps);
  // Scale keys multiply the setup scale, while translation keys are added to the setup position.
  EXPECT_NEAR(root.scaleX, 1.5f, kEps);
  EXPECT_NEAR(root.scaleY, 0.75f, kEps);
  // Children follow: body sits at (10, 20) in root's space.
  EXPECT_NEAR(r.bone("body").worldX, 15, kEps);
  // The body's 20 is scaled by the root's 0.75 to 15 and then raised by the root's 5. In x, 10
  // times 1.5 gives 15.
  EXPECT_NEAR(r.bone("body").worldY, 5 + 15, kEps);
}

TEST(Animation, ColourTimelineTintsTheSlot) {
  Rig r;
  r.state->setAnimation(0, "fade", false);
  r.step(0.5f);
  NodePtr eye = r.node("eye");
  // Halfway between the eye's setup red of 1 and the last key. Colour keys replace the slot's
  // colour instead of multiplying it.
  EXPECT_NEAR(eye->tint.r, 0.5f, kEps);
  EXPECT_NEAR(eye->tint.g, 0.5f, kEps);
  // Halfway between 128 / 255 and 1, about 0.751.
  EXPECT_NEAR(eye->alpha, (128 / 255.f + 1) / 2, kEps);
}

TEST(Animation, AttachmentSwitchingShowsOneImagePerSlot) {
  Rig r;
  int calls = 0;
  r.skeleton->setImageFactory([&](const std::string& path, const RegionAttachment&) -> NodePtr {
    ++calls;
    return Image::create(path);
  });
  r.skeleton->updateWorldTransform();
  EXPECT_EQ(calls, 4);
  // Holding the pointer keeps the first node alive, so the test can check later that the very same
  // node comes back and not an equal one.
  NodePtr open = r.node("eye");
  r.state->setAnimation(0, "blink", false);
  // No time passes, but the key at time 0 is applied and closes the eye.
  r.step(0);
  EXPECT_EQ(r.node("eye")->assetName(), "critter/images/eye_closed.png");
  EXPECT_FALSE(open->parent()) << "the open eye left the group";
  EXPECT_EQ(r.skeleton->group()->numChildren(), 4u);
  // The closed eye is an attachment of its own with its own size, so the height is no longer the
  // open eye's 6.
  EXPECT_NEAR(r.node("eye")->height(), 2, kEps);
  r.step(0.25f);
  EXPECT_EQ(r.node("eye"), open) << "switching back reuses the node";
  // At 0.45 s the animation is past its 0.4 s and holds its last key, which leaves the slot empty.
  r.step(0.2f);
  EXPECT_FALSE(r.node("eye"));
  EXPECT_EQ(r.skeleton->group()->numChildren(), 3u);
  // The four setup images and the closed eye. Going back to the open eye made no new node.
  EXPECT_EQ(calls, 5);
  // Another animation that does not key the eye brings back its setup attachment.
  r.state->setAnimation(0, "standby", true);
  r.step(0);
  EXPECT_EQ(r.node("eye"), open);
}

// Lists the group's children from back to front. The skeleton's nodes carry their slot's name, so
// this is the draw order.
std::vector<std::string> childOrder(const Skeleton& s) {
  std::vector<std::string> names;
  for (const auto& c : s.group()->children()) names.push_back(c->name);
  return names;
}

TEST(Animation, DrawOrderReordersTheGroupsChildren) {
  Rig r;
  const std::vector<std::string> setup{"body", "arm", "head", "eye"};
  EXPECT_EQ(childOrder(*r.skeleton), setup);
  r.state->setAnimation(0, "turn", false);
  r.step(0.25f);
  EXPECT_EQ(childOrder(*r.skeleton), setup) << "before its first key the timeline leaves the setup order";
  // Now at 0.75 s, after the key that reverses the order.
  r.step(0.5f);
  EXPECT_EQ(childOrder(*r.skeleton), (std::vector<std::string>{"eye", "head", "arm", "body"}));
  r.state->setAnimation(0, "standby", true);
  r.step(0);
  EXPECT_EQ(childOrder(*r.skeleton), setup);
  // Nodes someone else put in the group stay behind the skeleton's.
  r.skeleton->group()->insert(Rect::create(0, 0, 5, 5));
  // The new rectangle was added last, in front of the images. The next updateWorldTransform moves
  // it behind them.
  r.skeleton->group()->children().back()->name = "shadow";
  // The numbers are slot indices from back to front, so 3, 2, 1, 0 puts the eye at the back and
  // the body in front.
  ASSERT_TRUE(r.skeleton->setDrawOrder({3, 2, 1, 0}));
  // Slot 0 appears twice and slot 3 is missing, so the request is refused. The order set just
  // before stays, as the last check shows.
  EXPECT_FALSE(r.skeleton->setDrawOrder({0, 0, 1, 2}));
  r.skeleton->updateWorldTransform();
  EXPECT_EQ(childOrder(*r.skeleton), (std::vector<std::string>{"shadow", "eye", "head", "arm", "body"}));
}

// ---------------------------------------------------------------- set, mix, queue

TEST(AnimationState, SetWithMixZeroReplacesAtOnce) {
  Rig r;
  r.state->setAnimation(0, "up", true);
  r.step(0.1f);
  EXPECT_NEAR(r.bone("arm").rotation, 90, kEps);
  // Half a turn may come out as 180 or -180, so only the size is compared.
  EXPECT_NEAR(std::fabs(r.bone("arm").worldRotation()), 180, kEps);
  r.state->setAnimation(0, "nod", true);
  // No mix time has been set, so the new animation counts in full from the first apply.
  r.step(0);
  EXPECT_EQ(r.currentName(), "nod");
  // The arm, keyed only by the old animation, is back in its setup pose.
  EXPECT_NEAR(r.bone("arm").worldRotation(), 90, kEps);
  EXPECT_NEAR(r.bone("head").worldRotation(), 30, kEps);
  // A new set starts the animation from its beginning.
  r.state->setAnimation(0, "standby", true);
  r.step(0.25f);
  // Setting the animation that already plays is not ignored: it starts over, and the 0.25 s are
  // dropped.
  r.state->setAnimation(0, "standby", true);
  r.step(0);
  EXPECT_NEAR(r.state->current(0)->trackTime, 0, kEps);
  EXPECT_NEAR(r.bone("head").worldRotation(), 0, kEps);
}

TEST(AnimationState, SetWithMixBlendsFromTheOldPose) {
  Rig r;
  // Mix times are kept in the shared AnimationStateData and not in the state that plays the
  // animations.
  r.stateData->setDefaultMix(0.4f);
  r.state->setAnimation(0, "up", true);  // arm +90
  r.step(0.1f);
  r.state->setAnimation(0, "nod", true);  // head +30
  r.step(0.1f);                           // a quarter of the mix
  // 0.1 of 0.4 s is a weight of 0.25 for the new animation. The arm, which only the old one keys,
  // keeps 75 percent of its 90 degrees, and the head gets a quarter of its 30.
  EXPECT_NEAR(r.bone("arm").rotation, 90 * 0.75f, 1e-2f);
  EXPECT_NEAR(r.bone("head").rotation, -90 + 30 * 0.25f, 1e-2f);
  r.step(0.1f);  // half
  EXPECT_NEAR(r.bone("arm").rotation, 45, 1e-2f);
  EXPECT_NEAR(r.bone("head").rotation, -90 + 15, 1e-2f);
  // 0.45 s since the change, more than the 0.4 s of the mix.
  r.step(0.25f);  // past the end of the mix
  EXPECT_NEAR(r.bone("arm").rotation, 0, 1e-2f);
  EXPECT_NEAR(r.bone("head").rotation, -90 + 30, 1e-2f);
  // The finished mix must let go of the old entry, or it would go on being applied.
  EXPECT_FALSE(r.state->current(0)->mixingFrom);
}

TEST(AnimationState, MixForOnePairOverridesTheDefault) {
  Rig r;
  // Mixes have a direction: this one holds for going from "up" to "wave", not for the way back. An
  // unknown animation name is refused.
  ASSERT_TRUE(r.stateData->setMix("up", "wave", 1.0f));
  EXPECT_FALSE(r.stateData->setMix("up", "missing", 1.0f));
  r.state->setAnimation(0, "up", true);
  r.step(0);
  r.state->setAnimation(0, "wave", false);
  // Both sides count by half: 90 x 0.5 + 45 x 0.5 = 67.5. The new animation's own time runs on
  // during the mix.
  r.step(0.5f);  // wave is at 45, up at 90, half mixed
  EXPECT_NEAR(r.bone("arm").rotation, 67.5f, 1e-2f);
  r.state->setAnimation(0, "up", true);  // wave -> up has no mix of its own: cuts
  r.step(0);
  EXPECT_NEAR(r.bone("arm").rotation, 90, 1e-2f);
}

TEST(AnimationState, QueueAfterALoopTakesOverAfterOneFullPlay) {
  Rig r;
  r.state->setAnimation(0, "standby", true);  // 1 s loop
  // No start time is given, so the entry waits until the current animation has played through
  // once, even though that one loops.
  r.state->addAnimation(0, "wave", false);
  EXPECT_EQ(r.state->queued(0), 1u);
  r.step(0.5f);
  // 0.95 s in all, just short of the end of the loop.
  r.step(0.45f);
  EXPECT_EQ(r.currentName(), "standby");
  r.step(0.15f);  // 1.1 s: the loop has played once
  EXPECT_EQ(r.currentName(), "wave");
  EXPECT_EQ(r.state->queued(0), 0u);
  // The 0.1 s beyond the end of the loop is handed on to the new entry, so no time is lost at the
  // change. The arm is therefore at a tenth of 90 degrees.
  EXPECT_NEAR(r.state->current(0)->trackTime, 0.1, 1e-4);
  EXPECT_NEAR(r.bone("arm").rotation, 9, 1e-2f);
  EXPECT_NEAR(r.bone("head").worldRotation(), 0, kEps) << "standby's head went back to setup";
}

TEST(AnimationState, QueueAfterALongRunningLoopTakesOverAtTheNextUpdate) {
  Rig r;
  r.state->setAnimation(0, "standby", true);
  // The loop has already played through twice, so there is no first end left to wait for.
  r.step(2.5f);
  r.state->addAnimation(0, "wave", false);
  r.step(0.1f);
  EXPECT_EQ(r.currentName(), "wave");
  // The new entry gets just the 0.1 s of this step, not the 1.6 s since the loop's first end.
  EXPECT_NEAR(r.state->current(0)->trackTime, 0.1, 1e-4);
}

TEST(AnimationState, ReactionThenIdleAndAReactionInterruptingAReaction) {
  Rig r;
  r.state->setAnimation(0, "standby", true);
  r.step(0.3f);
  r.state->setAnimation(0, "wave", false);  // reaction, 1 s
  r.state->addAnimation(0, "standby", true);
  r.step(0.5f);
  EXPECT_EQ(r.currentName(), "wave");
  // A newer reaction starts at once from its beginning and drops the old queue.
  r.state->setAnimation(0, "steps", false);
  r.state->addAnimation(0, "standby", true);
  // One and not two: setAnimation emptied the queue that the first reaction had left.
  EXPECT_EQ(r.state->queued(0), 1u);
  r.step(0);
  EXPECT_NEAR(r.state->current(0)->trackTime, 0, kEps);
  r.step(0.9f);
  EXPECT_EQ(r.currentName(), "steps");
  // 1.1 s in all. "steps" ends after 1 s and leaves 0.1 s for the idle.
  r.step(0.2f);
  EXPECT_EQ(r.currentName(), "standby");
  EXPECT_TRUE(r.state->current(0)->loop);
  EXPECT_NEAR(r.state->current(0)->trackTime, 0.1, 1e-4);
}

TEST(AnimationState, QueuedEntriesChainWithinOneLongStep) {
  Rig r;
  r.state->setAnimation(0, "up", false);  // one key at 0: duration 0
  r.state->addAnimation(0, "blink", false);  // 0.4 s
  r.state->addAnimation(0, "standby", true);
  // The step is used up along the queue: 0 s for "up", 0.4 s for "blink", and the last 0.1 s goes
  // to "standby". A state that changed once per update would stop at "blink".
  r.step(0.5f);
  EXPECT_EQ(r.currentName(), "standby");
  EXPECT_NEAR(r.state->current(0)->trackTime, 0.1, 1e-4);
}

TEST(AnimationState, EventsReportStartsCompletionsAndEnds) {
  Rig r;
  std::vector<std::string> seen;
  // Turns each event into a short line. The loop count is added for completions alone.
  r.state->listener = [&](const AnimationEvent& e) {
    const char* kind = e.type == AnimationEventType::Start ? "start" : e.type == AnimationEventType::Complete ? "complete" : "end";
    seen.push_back(std::string(kind) + " " + e.animation + (e.type == AnimationEventType::Complete ? " " + std::to_string(e.loopCount) : ""));
  };
  r.state->setAnimation(0, "standby", true);
  for (int i = 0; i < 10; ++i) r.step(0.25f);  // 2.5 s: two loops done
  // Setting a new animation reports the end of the old one before the start of the new one.
  r.state->setAnimation(0, "wave", false);
  r.step(1.5f);
  r.step(1.0f);  // no second completion for a non-looping animation
  // "wave" has no end event: once complete, it stays on its track and holds its last pose until
  // something replaces it.
  EXPECT_EQ(seen, (std::vector<std::string>{"start standby", "complete standby 1", "complete standby 2", "end standby",
                                            "start wave", "complete wave 1"}));
}

TEST(AnimationState, ListenerMaySetAnimationsOrDestroyTheState) {
  Rig r;
  r.state->listener = [&](const AnimationEvent& e) {
    // Calls back into the state while its update is still running, so update must not rely on the
    // entry it was working on after a listener returns.
    if (e.type == AnimationEventType::Complete && e.animation == "wave") r.state->setAnimation(0, "nod", true);
  };
  r.state->setAnimation(0, "wave", false);
  r.step(1.2f);
  EXPECT_EQ(r.currentName(), "nod");

  r.state->listener = [&](const AnimationEvent& e) {
    // Destroys the state and, with it, the listener that is running. update has to notice this and
    // return without using its members.
    if (e.type == AnimationEventType::Complete) r.state.reset();
  };
  r.state->setAnimation(0, "wave", false);
  // Calls update directly, because step would go on to use the state that the listener has just
  // reset.
  r.state->update(2.0f);  // must not touch the destroyed state
  EXPECT_FALSE(r.state);
}

TEST(AnimationState, BadRequestsAreRefusedWithoutChange) {
  Rig r;
  // Empties the log so that the line found below comes from this test.
  clearLog();
  r.state->setAnimation(0, "standby", true);
  EXPECT_FALSE(r.state->setAnimation(0, "saltar", false));
  EXPECT_FALSE(r.state->addAnimation(0, "saltar", false));
  EXPECT_FALSE(r.state->setAnimation(-1, "standby", true));
  // Tracks run from 0 to kMaxTracks - 1, so the limit itself is already out of range.
  EXPECT_FALSE(r.state->setAnimation(AnimationState::kMaxTracks, "standby", true));
  EXPECT_EQ(r.currentName(), "standby");
  bool logged = false;
  for (const auto& l : logLines()) logged = logged || l.find("no animation \"saltar\"") != std::string::npos;
  EXPECT_TRUE(logged);
  // Time that is not a number or runs backwards does not move the animation.
  r.step(0.25f);
  r.step(std::nanf(""));
  // Neither this step nor the one before may change the track time. A NaN that got in would stay
  // in every later sum.
  r.step(-1.0f);
  EXPECT_NEAR(r.state->current(0)->trackTime, 0.25, 1e-5);
  // A state applies only to skeletons of its own data.
  Skeleton other(fixture());
  // The other skeleton has equal content but comes from a second read. What counts is the same
  // SkeletonData object, since bones and slots are addressed by their index in it.
  EXPECT_FALSE(r.state->apply(other));
}

TEST(AnimationState, HigherTrackOverridesWhatItKeys) {
  Rig r;
  r.state->setAnimation(0, "up", true);
  r.state->setAnimation(1, "wave", false);
  // Tracks are applied from the lowest up, and a higher one replaces the value: 45 from "wave",
  // not 90 + 45.
  r.step(0.5f);
  EXPECT_NEAR(r.bone("arm").rotation, 45, 1e-2f);
  // Clearing a track gives the bone back to the track below it, not to the setup pose.
  r.state->clearTrack(1);
  r.step(0);
  EXPECT_NEAR(r.bone("arm").rotation, 90, 1e-2f);
  r.state->clearTracks();
  r.step(0);
  EXPECT_NEAR(r.bone("arm").rotation, 0, 1e-2f);
}

// ---------------------------------------------------------------- the format

TEST(SkeletonFormat, FixtureIsValid) {
  // The validator returns a list of faults, so an empty list means a valid document.
  EXPECT_EQ(validateSkeleton(json::parse(fixtureText()), kName), std::vector<std::string>{});
  auto d = fixture();
  EXPECT_EQ(d->imageDir, "critter");
  EXPECT_NEAR(d->findAnimation("standby")->duration, 1, kEps);
  EXPECT_NEAR(d->findAnimation("blink")->duration, 0.4f, kEps);
}

// A minimal valid document, changed by each case.
json minimal() {
  // The cases reach into this document by position: bones[1], slots[0], and both rotate keys of
  // "idle". A change to its layout has to be carried over to them.
  return json::parse(R"({
    "version": 1,
    "bones": [ { "name": "root" }, { "name": "body", "parent": "root" } ],
    "slots": [ { "name": "body", "bone": "body", "attachment": "body", "attachments": { "body": { "width": 10, "height": 10 } } } ],
    "animations": { "idle": { "bones": { "body": { "rotate": [ { "time": 0 }, { "time": 1, "angle": 5 } ] } } } }
  })");
}

// One way to break the minimal document, and a piece of the message it must lead to.
struct BadCase {
  const char* what;
  std::function<void(json&)> change;
  const char* fault;  // expected in the error, after the file name
};

TEST(SkeletonFormat, EachMalformedDocumentGivesAnErrorNamingFileAndFault) {
  // Confirms that the unchanged document has no faults, so that whatever a case reports comes from
  // its own change.
  EXPECT_EQ(validateSkeleton(minimal(), "m.json"), std::vector<std::string>{});
  const BadCase cases[] = {
      {"not an object", [](json& j) { j = json::array(); }, "document: must be an object, not array"},
      {"no version", [](json& j) { j.erase("version"); }, "missing key \"version\""},
      {"future version", [](json& j) { j["version"] = 2; }, "version: must be 1"},
      {"no bones", [](json& j) { j.erase("bones"); }, "missing key \"bones\""},
      {"bones not an array", [](json& j) { j["bones"] = "root"; }, "bones: must be an array, not string"},
      {"no bone name", [](json& j) { j["bones"][0].erase("name"); }, "bones[0]: missing key \"name\""},
      {"missing parent", [](json& j) { j["bones"][1]["parent"] = "torso"; }, "bones[1] \"body\": parent \"torso\" does not exist"},
      {"own parent", [](json& j) { j["bones"][1]["parent"] = "body"; }, "is its own parent"},
      {"cycle",
       [](json& j) {
         // The root hangs from the arm, the arm from the body and the body from the root, so no
         // bone is left without a parent to start from.
         j["bones"][0]["parent"] = "arm";
         j["bones"].push_back({{"name", "arm"}, {"parent", "body"}});
       },
       "parents form a cycle: \"root\" -> \"arm\" -> \"body\" -> \"root\""},
      {"duplicate bone", [](json& j) { j["bones"][1]["name"] = "root"; }, "duplicate bone name \"root\""},
      {"wrong type", [](json& j) { j["bones"][1]["x"] = "12"; }, "bones[1].x: must be a number, not string"},
      {"bool for number", [](json& j) { j["bones"][1]["rotation"] = true; }, "bones[1].rotation: must be a number, not boolean"},
      {"out of range", [](json& j) { j["bones"][1]["y"] = 1e30; }, "bones[1].y: must lie between"},
      {"negative length", [](json& j) { j["bones"][1]["length"] = -3; }, "bones[1].length: must lie between 0"},
      {"typo", [](json& j) { j["bones"][1]["rotaton"] = 5; }, "bones[1]: unknown key \"rotaton\""},
      {"slot bone missing", [](json& j) { j["slots"][0]["bone"] = "tail"; }, "slots[0] \"body\".bone: bone \"tail\" does not exist"},
      {"slot without bone", [](json& j) { j["slots"][0].erase("bone"); }, "slots[0] \"body\": missing key \"bone\""},
      {"setup attachment unknown", [](json& j) { j["slots"][0]["attachment"] = "tail"; },
       "attachment \"tail\" is not among the slot's attachments"},
      {"bad colour", [](json& j) { j["slots"][0]["color"] = "red"; }, "slots[0] \"body\".color: must be a colour string"},
      {"image escaping its folder", [](json& j) { j["slots"][0]["attachments"]["body"]["image"] = "../../secret"; },
       "must be a relative name inside the images folder"},
      {"negative size", [](json& j) { j["slots"][0]["attachments"]["body"]["width"] = -1; }, "attachments.body.width: must lie between 0"},
      {"timeline on missing bone", [](json& j) { j["animations"]["idle"]["bones"]["tail"] = {{"rotate", {{{"time", 0}}}}}; },
       "animations.idle.bones: bone \"tail\" does not exist"},
      {"timeline on missing slot", [](json& j) { j["animations"]["idle"]["slots"]["tail"] = json::object(); },
       "animations.idle.slots: slot \"tail\" does not exist"},
      {"keys out of order", [](json& j) { j["animations"]["idle"]["bones"]["body"]["rotate"][1]["time"] = 0; },
       "rotate[1].time: key times must increase"},
      {"negative time", [](json& j) { j["animations"]["idle"]["bones"]["body"]["rotate"][0]["time"] = -1; },
       "rotate[0].time: must lie between 0"},
      {"empty timeline", [](json& j) { j["animations"]["idle"]["bones"]["body"]["rotate"] = json::array(); },
       "rotate: must have at least one key"},
      {"bad curve", [](json& j) { j["animations"]["idle"]["bones"]["body"]["rotate"][0]["curve"] = "bouncy"; },
       "rotate[0].curve: must be \"linear\", \"stepped\""},
      {"bezier x out of range", [](json& j) { j["animations"]["idle"]["bones"]["body"]["rotate"][0]["curve"] = {0.5, 0, 1.5, 1}; },
       "control value 3 must be a number between 0 and 1"},
      {"key without colour", [](json& j) { j["animations"]["idle"]["slots"]["body"] = {{"color", {{{"time", 0}}}}}; },
       "color[0]: missing key \"color\""},
      {"unknown attachment key",
       [](json& j) { j["animations"]["idle"]["slots"]["body"] = {{"attachment", {{{"time", 0}, {"name", "tail"}}}}}; },
       "attachment[0].name: attachment \"tail\" is not among the slot's attachments"},
      {"draw order not a permutation",
       [](json& j) { j["animations"]["idle"]["drawOrder"] = {{{"time", 0}, {"order", {"body", "body"}}}}; },
       "drawOrder[0].order: must list every slot exactly once"},
      {"huge bone array",
       [](json& j) {
         // With the two bones already there this makes 302. The names differ, so the count is the
         // only thing wrong.
         for (int i = 0; i < 300; ++i) j["bones"].push_back({{"name", "b" + std::to_string(i)}});
       },
       "bones: has 302 entries, at most 256 allowed"},
      {"huge key array",
       [](json& j) {
         json keys = json::array();
         // The times rise by 0.01, so the order of the keys is valid and only their number exceeds
         // the limit.
         for (int i = 0; i < 10001; ++i) keys.push_back({{"time", i * 0.01}});
         j["animations"]["idle"]["bones"]["body"]["rotate"] = keys;
       },
       "rotate: has 10001 entries, at most 10000 allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new copy, so changes do not add up.
    json doc = minimal();
    c.change(doc);
    auto faults = validateSkeleton(doc, "m.json");
    // Ends the test here if the list is empty, because faults[0] is used below.
    ASSERT_FALSE(faults.empty());
    bool found = false;
    for (const auto& f : faults) {
      // rfind with position 0 looks at the beginning alone, which makes this a test of the prefix.
      EXPECT_EQ(f.rfind("m.json: ", 0), 0u) << f;
      // A single change may cause several faults, so it is enough that one of them matches.
      found = found || f.find(c.fault) != std::string::npos;
    }
    EXPECT_TRUE(found) << "got: " << faults[0];
    // Loading refuses the same document with the same fault in its message.
    try {
      parseSkeletonData(doc.dump(), "m.json", 1);
      // Reached only if the line above did not throw.
      ADD_FAILURE() << "loaded a malformed document";
    } catch (const SkeletonError& e) {
      EXPECT_NE(std::string(e.what()).find("m.json: "), std::string::npos) << e.what();
    }
  }
}

TEST(SkeletonFormat, EveryTruncationOfAFileGivesAnError) {
  const std::string text = fixtureText();
  ASSERT_GT(text.size(), 100u);
  for (size_t n = 0; n + 1 < text.size(); ++n) {
    // When nothing but whitespace follows the cut, the part before it is a complete document and
    // would rightly load.
    if (text.find_first_not_of(" \n\r\t", n) == std::string::npos) break;  // only whitespace left
    try {
      parseSkeletonData(std::string_view(text).substr(0, n), kName, 1);
      ADD_FAILURE() << "a file cut at " << n << " loaded";
      // Stops at the first failure, since a fault here would probably repeat for thousands of
      // lengths.
      break;
    } catch (const SkeletonError& e) {
      std::string m = e.what();
      // Must be the parser's own complaint at the start of the message. A complaint about a
      // missing key would mean that the cut text had been taken for complete JSON.
      if (m.rfind(std::string(kName) + ": not valid JSON", 0) != 0) {
        ADD_FAILURE() << "cut at " << n << ": " << m;
        break;
      }
    }
  }
}

TEST(SkeletonFormat, HostileFilesAreRefusedNotCrashedOn) {
  struct Case {
    std::string text;
    const char* fault;
  };
  // 1e400 is beyond the range of a double, about 1.8e308, and the bytes ff fe are not valid UTF-8.
  // The last case is 5 MiB of blanks. It must be refused for its size, which shows that the limit
  // of 4 MiB is checked before parsing, as blanks alone would give "not valid JSON".
  const Case cases[] = {
      {std::string(200000, '['), "nesting is deeper than 32 levels"},
      {"{\"version\": 1, \"bones\": [{\"name\": \"r\", \"x\": 1e400}]}", "not valid JSON"},
      {"", "not valid JSON"},
      {"\xff\xfe{}", "not valid JSON"},
      {std::string(5u << 20, ' '), "file is larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      parseSkeletonData(c.text, "h.json", 1);
      ADD_FAILURE() << "loaded";
    } catch (const SkeletonError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("h.json: ") + c.fault), std::string::npos) << e.what();
    }
  }
}

TEST(SkeletonFormat, LoadErrorsNameTheFile) {
  // The scale must be finite and greater than 0. The fixture itself is valid, so the error can
  // come only from the scale.
  for (float bad : {0.f, -1.f, std::nanf(""), INFINITY}) {
    try {
      fixture(bad);
      ADD_FAILURE() << "scale " << bad << " accepted";
    } catch (const SkeletonError& e) {
      EXPECT_NE(std::string(e.what()).find("critter/critter.json: load scale"), std::string::npos) << e.what();
    }
  }
  // This variant reports a failure through its result, with data empty and error filled, where the
  // other readers throw.
  auto missing = tryReadSkeletonData("nobody/nobody.json", 1);
  EXPECT_FALSE(missing.data);
  EXPECT_EQ(missing.error.rfind("nobody/nobody.json: cannot open", 0), 0u) << missing.error;
  auto escaping = tryReadSkeletonData("../etc/passwd", 1);
  EXPECT_FALSE(escaping.data);
  // The name is refused as such. The message differs from "cannot open", which a file that is
  // simply absent gives.
  EXPECT_NE(escaping.error.find("not a valid asset name"), std::string::npos) << escaping.error;
}

// ---------------------------------------------------------------- cost

// A character-sized skeleton: 15 bones in a tree, one picture each, an idle loop keying every bone.
json characterDoc() {
  json doc = {{"version", 1}, {"bones", json::array()}, {"slots", json::array()}};
  json idle = {{"bones", json::object()}};
  for (int i = 0; i < 15; ++i) {
    std::string n = "b" + std::to_string(i);
    json bone = {{"name", n}, {"x", 10}, {"y", 20}, {"rotation", 5 * i}, {"length", 20}};
    // Builds a binary tree: b1 and b2 hang from b0, b14 from b6. A parent's index is always below
    // its child's, so each parent is already in the array.
    if (i > 0) bone["parent"] = "b" + std::to_string((i - 1) / 2);
    doc["bones"].push_back(bone);
    doc["slots"].push_back({{"name", n}, {"bone", n}, {"attachment", n}, {"attachments", {{n, {{"width", 20}, {"height", 30}}}}}});
    json rotate = json::array(), translate = json::array();
    for (int k = 0; k < 5; ++k) {
      // Keys at 0, 0.4, 0.8, 1.2 and 1.6 s with angles 0, 15, 0, 15, 0. The first and last are
      // equal, so the loop closes without a jump. The curve makes the test pay for eased
      // interpolation too.
      rotate.push_back({{"time", k * 0.4}, {"angle", (k % 2) * 15.0}, {"curve", {0.3, 0, 0.7, 1}}});
      translate.push_back({{"time", k * 0.4}, {"y", (k % 2) * 3.0}});
    }
    idle["bones"][n] = {{"rotate", rotate}, {"translate", translate}};
  }
  doc["animations"] = {{"standby", idle}};
  return doc;
}

TEST(SkeletonCost, ThirtyCharactersTickWellUnderHalfAMillisecond) {
  // All thirty characters share this one data object, as well as the mix settings made from it.
  auto data = skeletonDataFromJson(characterDoc(), "bench/bench.json", 1);
  auto stateData = std::make_shared<AnimationStateData>(data);
  auto parent = Group::create();
  std::vector<std::unique_ptr<Skeleton>> skeletons;
  std::vector<std::unique_ptr<AnimationState>> states;
  for (int i = 0; i < 30; ++i) {
    skeletons.push_back(std::make_unique<Skeleton>(data));
    skeletons.back()->setImageFactory(
        [](const std::string& path, const RegionAttachment& a) -> NodePtr { return Image::create(path, a.width, a.height); });
    parent->insert(skeletons.back()->group());
    states.push_back(std::make_unique<AnimationState>(stateData));
    states.back()->setAnimation(0, "standby", true);
  }
  auto tick = [&](int frame) {
    for (size_t i = 0; i < skeletons.size(); ++i) {
      // Every character gets a slightly longer step than the one before, from 1 to 30 ms on top of
      // a sixtieth of a second. They drift apart and do not all sample the same moment of the
      // loop.
      states[i]->update(1 / 60.f + (i + 1) / 1000.f);
      states[i]->apply(*skeletons[i]);
      skeletons[i]->updateWorldTransform();
    }
    return frame;
  };
  for (int f = 0; f < 60; ++f) tick(f);  // warm up: images made, caches filled
  const int frames = 600;
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) tick(f);
  // The average time of one tick for all thirty characters together, in microseconds.
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / frames;
  std::cout << "[ cost     ] 30 skeletons x 15 bones: " << us << " us per tick\n";
  RecordProperty("us_per_tick", std::to_string(us));
  // Half a millisecond. This is wall-clock time, so the result depends on the machine, its load
  // and the build type.
  EXPECT_LT(us, 500.0);
  EXPECT_EQ(parent->numChildren(), 30u);
  // Still one node per slot after 660 ticks, so updating has not piled up images.
  EXPECT_EQ(skeletons[0]->group()->numChildren(), 15u);
}

}  // namespace
