// Character files: every skeleton under assets/skeletons/ validates against the
// format, is built, and every picture it names resolves. The six standard
// characters share one rig and one set of animations, hand over between their
// animations without a jump, and keep their parts joined in every pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/display/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "kit/characters.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kSource = CM_SOURCE_DIR;
const fs::path kSkeletons = kSource / "assets/skeletons";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Logical names ("koala/koala.json") of every skeleton source file.
std::vector<std::string> skeletonNames() {
  std::vector<std::string> names;
  if (!fs::is_directory(kSkeletons)) return names;
  for (const auto& e : fs::recursive_directory_iterator(kSkeletons))
    if (e.is_regular_file() && e.path().extension() == ".json")
      names.push_back(fs::relative(e.path(), kSkeletons).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class SkeletonFiles : public ::testing::Test {
 protected:
  void SetUp() override { eng::setAssetRoot(CM_ASSET_DIR); }
};

TEST_F(SkeletonFiles, EveryFileValidatesAndIsBuilt) {
  auto names = skeletonNames();
  ASSERT_GE(names.size(), 6u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // The folder and the file carry the character's name: N/N.json.
    fs::path rel(name);
    EXPECT_EQ(rel.stem().string(), rel.parent_path().filename().string());
    std::string text = readFile(kSkeletons / name);
    json doc = json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "not JSON";
    EXPECT_EQ(eng::validateSkeleton(doc, name), std::vector<std::string>{});
    // The build copies it unchanged to its logical place.
    ASSERT_TRUE(eng::assetExists(name)) << eng::resolveAsset(name);
    EXPECT_EQ(readFile(eng::resolveAsset(name)), text);
    eng::SkeletonLoad load = eng::tryReadSkeletonData(name, 1);
    EXPECT_TRUE(load.data) << load.error;
  }
}

TEST_F(SkeletonFiles, EveryAttachmentPictureResolvesAndHasASource) {
  for (const auto& name : skeletonNames()) {
    SCOPED_TRACE(name);
    auto data = eng::readSkeletonData(name, 1);
    std::set<std::string> used;
    for (const auto& slot : data->slots) {
      for (const auto& a : slot.attachments) {
        std::string img = data->imagePath(a);
        used.insert(img);
        EXPECT_TRUE(eng::assetExists(img)) << slot.name << "/" << a.name << ": " << img;
        fs::path svg = kSource / "assets/art" / img;
        svg.replace_extension(".svg");
        EXPECT_TRUE(fs::is_regular_file(svg)) << svg;
        EXPECT_GT(a.width, 0) << slot.name << "/" << a.name;
        EXPECT_GT(a.height, 0) << slot.name << "/" << a.name;
      }
    }
    // No picture in the character's folder is left unused.
    fs::path folder = kSource / "assets/art" / data->imageDir / "images";
    if (fs::is_directory(folder)) {
      for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
        fs::path rel = fs::relative(e.path(), kSource / "assets/art");
        rel.replace_extension(".png");
        EXPECT_TRUE(used.count(rel.generic_string())) << "unused picture " << rel.generic_string();
      }
    }
  }
}

// ---------------------------------------------------------------- the six standard characters

std::vector<json> standardDocs() {
  std::vector<json> docs;
  for (const char* n : cm::kStandardCharacters) docs.push_back(json::parse(readFile(kSkeletons / cm::characterFile(n))));
  return docs;
}

TEST_F(SkeletonFiles, TheSixShareOneRigAndOneSetOfAnimations) {
  auto docs = standardDocs();
  const json& first = docs.front();
  for (const char* anim : {"standby", "alegria", "error"})
    EXPECT_TRUE(first["animations"].contains(anim)) << anim;
  for (size_t i = 1; i < docs.size(); ++i) {
    SCOPED_TRACE(cm::kStandardCharacters[i]);
    const json& d = docs[i];
    EXPECT_EQ(d["bones"], first["bones"]);
    EXPECT_EQ(d["animations"], first["animations"]);
    ASSERT_EQ(d["slots"].size(), first["slots"].size());
    for (size_t s = 0; s < d["slots"].size(); ++s) {
      const json& a = d["slots"][s];
      const json& b = first["slots"][s];
      EXPECT_EQ(a["name"], b["name"]);
      EXPECT_EQ(a["bone"], b["bone"]);
      EXPECT_EQ(a["attachment"], b["attachment"]);
      std::vector<std::string> an, bn;
      for (auto it = a["attachments"].begin(); it != a["attachments"].end(); ++it) an.push_back(it.key());
      for (auto it = b["attachments"].begin(); it != b["attachments"].end(); ++it) bn.push_back(it.key());
      EXPECT_EQ(an, bn) << a["name"];
    }
  }
}

// A skeleton of a standard character posed at a moment of an animation.
struct Posed {
  std::shared_ptr<const eng::SkeletonData> data;
  std::unique_ptr<eng::Skeleton> skeleton;
  std::unique_ptr<eng::AnimationState> state;

  Posed(const std::string& character, const std::string& animation, float t, bool loop = false) {
    data = eng::readSkeletonData(cm::characterFile(character), 1);
    skeleton = std::make_unique<eng::Skeleton>(data);
    state = std::make_unique<eng::AnimationState>(std::make_shared<eng::AnimationStateData>(data));
    if (!animation.empty()) state->setAnimation(0, animation, loop);
    state->update(t);
    state->apply(*skeleton);
    skeleton->updateWorldTransform();
  }
  std::vector<float> pose() const {
    std::vector<float> v;
    for (const auto& b : skeleton->bones()) v.insert(v.end(), {b.worldX, b.worldY, b.a, b.b, b.c, b.d});
    for (const auto& s : skeleton->slots()) v.push_back(static_cast<float>(s.attachment));
    for (int i : skeleton->drawOrder()) v.push_back(static_cast<float>(i));
    return v;
  }
};

void expectSamePose(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  float worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  EXPECT_LT(worst, 1e-3) << what;
}

TEST_F(SkeletonFiles, AnimationsStartAndEndOnTheSetupPose) {
  // Switches cut at once (mix 0): standby must loop without a jump and the
  // reactions must begin and end where standby begins, the setup pose.
  for (const char* c : cm::kStandardCharacters) {
    SCOPED_TRACE(c);
    auto setup = Posed(c, "", 0).pose();
    for (const char* anim : {"standby", "alegria", "error"}) {
      float d = Posed(c, anim, 0).data->findAnimation(anim)->duration;
      ASSERT_GT(d, 0.5f) << anim;
      expectSamePose(Posed(c, anim, 0).pose(), setup, std::string(anim) + " at 0");
      expectSamePose(Posed(c, anim, d).pose(), setup, std::string(anim) + " at its end");
    }
  }
}

TEST_F(SkeletonFiles, TheReactionsReadAtAGlance) {
  // Alegria jumps and raises both arms above the shoulders; error shakes the
  // head both ways and lowers it; standby blinks. Checked on one character:
  // the animations are shared.
  auto at = [](const char* anim, float t) { return Posed("koala", anim, t); };
  float setupHead = at("", 0).skeleton->findBone("head")->worldY;
  bool jumped = false, armsUp = false, happy = false;
  for (float t = 0; t <= 1.4f; t += 0.02f) {
    Posed p = at("alegria", t);
    jumped |= p.skeleton->findBone("root")->worldY > 40;
    const eng::Bone* l = p.skeleton->findBone("arm_l");
    const eng::Bone* r = p.skeleton->findBone("arm_r");
    // The arm bones point up: their x axis has a positive world y.
    armsUp |= l->b > 0.4f && r->b > 0.4f;
    happy |= p.skeleton->findSlot("eye_l")->currentAttachment()->name == "eye_happy";
  }
  EXPECT_TRUE(jumped);
  EXPECT_TRUE(armsUp);
  EXPECT_TRUE(happy);
  float most = 0, least = 0, lowest = setupHead;
  bool sad = false;
  for (float t = 0; t <= 1.6f; t += 0.02f) {
    Posed p = at("error", t);
    float r = p.skeleton->findBone("head")->worldRotation() - 90;
    most = std::max(most, r);
    least = std::min(least, r);
    lowest = std::min(lowest, p.skeleton->findBone("head")->worldY);
    sad |= p.skeleton->findSlot("mouth")->currentAttachment()->name == "mouth_sad";
  }
  EXPECT_GT(most, 8);
  EXPECT_LT(least, -8);
  EXPECT_LT(lowest, setupHead - 6);
  EXPECT_TRUE(sad);
  bool blinked = false;
  for (float t = 0; t <= 3; t += 0.02f)
    blinked |= at("standby", t).skeleton->findSlot("eye_r")->currentAttachment()->name == "eye_closed";
  EXPECT_TRUE(blinked);
}

// Whether a point of the skeleton (y up) lies inside the picture a slot shows.
bool inside(const eng::Skeleton& s, const char* slot, float x, float y) {
  eng::NodePtr n = s.slotNode(s.data().findSlot(slot));
  if (!n) return false;
  eng::Vec2 g = eng::Skeleton::toGroup(x, y);
  eng::Vec2 l = n->contentToLocal(g.x, g.y);
  eng::Bounds b = n->localBox();
  return l.x >= b.xMin && l.x <= b.xMax && l.y >= b.yMin && l.y <= b.yMax;
}

TEST_F(SkeletonFiles, PartsStayJoinedInEveryPose) {
  // Each joint lies inside the picture of the part it moves and of the part it
  // hangs on, at every sampled moment of every animation.
  struct Joint {
    const char* bone;
    const char* part;
    const char* onto;
  } joints[] = {{"arm_l", "arm_l", "torso"}, {"arm_r", "arm_r", "torso"}, {"leg_l", "leg_l", "torso"},
                {"leg_r", "leg_r", "torso"}, {"head", "head", "torso"},   {"ear_l", "ear_l", "head"},
                {"ear_r", "ear_r", "head"},  {"tail", "tail", "torso"}};
  for (const char* c : cm::kStandardCharacters) {
    for (const char* anim : {"standby", "alegria", "error"}) {
      float d = Posed(c, anim, 0).data->findAnimation(anim)->duration;
      for (float t = 0; t <= d + 1e-4f; t += 0.05f) {
        Posed p(c, anim, t);
        for (const auto& j : joints) {
          const eng::Bone* b = p.skeleton->findBone(j.bone);
          EXPECT_TRUE(inside(*p.skeleton, j.part, b->worldX, b->worldY))
              << c << " " << anim << " " << t << ": " << j.bone << " off its picture";
          EXPECT_TRUE(inside(*p.skeleton, j.onto, b->worldX, b->worldY))
              << c << " " << anim << " " << t << ": " << j.bone << " off the " << j.onto;
        }
        // The face stays on the head.
        for (const char* face : {"eye_l", "eye_r", "mouth"}) {
          eng::NodePtr n = p.skeleton->slotNode(p.data->findSlot(face));
          ASSERT_TRUE(n) << face;
          EXPECT_TRUE(inside(*p.skeleton, "head", n->x, -n->y)) << c << " " << anim << " " << t << ": " << face;
        }
        // Nothing sinks below the ground.
        EXPECT_GE(p.skeleton->findBone("root")->worldY, -0.01f);
      }
    }
  }
}

// ---------------------------------------------------------------- the hurdle race's runners

TEST_F(SkeletonFiles, RunnersRunSideOnWithARealStride) {
  // Over one loop of the run each leg swings through a real stride, the two
  // legs half a loop apart, the arms swing and the body bobs; and the face
  // (the eye that shows and the mouth) lies ahead of the body, towards the
  // running direction, while the far eye is drawn behind the head.
  for (const char* c : {"koalaat", "conejoat", "zorroat"}) {
    SCOPED_TRACE(c);
    const float d = Posed(c, "correr", 0).data->findAnimation("correr")->duration;
    ASSERT_GT(d, 0.1f);
    std::vector<float> near, far;
    float armLo = 1e9f, armHi = -1e9f, hipLo = 1e9f, hipHi = -1e9f;
    int behind = 0;
    for (int i = 0; i < 40; ++i) {
      Posed p(c, "correr", d * static_cast<float>(i) / 40, true);
      near.push_back(p.skeleton->findBone("thigh_n")->worldRotation());
      far.push_back(p.skeleton->findBone("thigh_f")->worldRotation());
      const float arm = p.skeleton->findBone("arm_n")->worldRotation();
      armLo = std::min(armLo, arm);
      armHi = std::max(armHi, arm);
      hipLo = std::min(hipLo, p.skeleton->findBone("hip")->worldY);
      hipHi = std::max(hipHi, p.skeleton->findBone("hip")->worldY);
      const float body = p.skeleton->slotNode(p.data->findSlot("torso"))->x;
      for (const char* face : {"eye_l", "mouth"})
        if (p.skeleton->slotNode(p.data->findSlot(face))->x < body + 15 && ++behind <= 3)
          ADD_FAILURE() << face << " not ahead of the body at " << i << "/40";
    }
    auto span = [](const std::vector<float>& v) {
      return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    EXPECT_GT(span(near), 60);
    EXPECT_GT(span(far), 60);
    // Out of phase: the two thighs' swings are strongly anti-correlated.
    float mn = 0, mf = 0;
    for (size_t i = 0; i < near.size(); ++i) mn += near[i] / near.size(), mf += far[i] / far.size();
    float cov = 0, vn = 0, vf = 0;
    for (size_t i = 0; i < near.size(); ++i) {
      cov += (near[i] - mn) * (far[i] - mf);
      vn += (near[i] - mn) * (near[i] - mn);
      vf += (far[i] - mf) * (far[i] - mf);
    }
    EXPECT_LT(cov / std::sqrt(vn * vf), -0.6f);
    EXPECT_GT(armHi - armLo, 50);
    EXPECT_GT(hipHi - hipLo, 4);
    // Draw order: far eye, head, near eye.
    const Posed setup(c, "", 0);  // kept alive: it holds the data the slots live in
    const auto& slots = setup.data->slots;
    auto order = [&](const char* n) {
      for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == n) return static_cast<int>(i);
      return -1;
    };
    EXPECT_LT(order("eye_r"), order("head"));
    EXPECT_GT(order("eye_l"), order("head"));
  }
}

}  // namespace
