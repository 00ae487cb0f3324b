// Animated characters: loading into a scene's display, the per-frame update of
// a character set (elapsed time, speed factor, the per-character drift),
// reactions that fall back to the idle loop, touchable characters and the
// level-complete overlay's single loader. Runs on the engine without a window,
// with the real character files of the build.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/skeleton/skeleton_data.h"
#include "kit/characters.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

class CharactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    layer_ = eng::engine().scenesLayer()->add(eng::Group::create());
  }
  void TearDown() override { eng::engine().shutdown(); }

  // Duration of an animation of a character file.
  static float duration(const std::string& character, const std::string& animation) {
    auto data = eng::readSkeletonData(cm::characterFile(character), 1);
    const eng::Animation* a = data->findAnimation(animation);
    return a ? a->duration : -1;
  }

  // Runs frames of the set at the given frame times (ms).
  static void frames(cm::CharacterSet& set, double fromMs, int n) {
    for (int k = 0; k < n; ++k) set.update(fromMs + k * kFrameMs);
  }

  eng::GroupPtr layer_;
};

// ---------------------------------------------------------------- loading

TEST_F(CharactersTest, LoaderPlacesTheCharacterInItsParentPlayingStandbyPosed) {
  cm::CharacterSet set(0.5f, 0.7f, true);
  auto parent = layer_->add(eng::Group::create());
  eng::GroupPtr g = set.load(*parent, "koala", -70, 90);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->parent(), parent.get());
  EXPECT_FLOAT_EQ(g->x, -70);
  EXPECT_FLOAT_EQ(g->y, 90);
  ASSERT_EQ(set.size(), 1u);
  cm::Character* c = set.at(1);
  ASSERT_TRUE(c && c->loaded());
  EXPECT_EQ(c->group, g);
  EXPECT_EQ(c->current(), "standby");
  EXPECT_TRUE(c->state->current(0)->loop);
  EXPECT_FLOAT_EQ(c->stateData->defaultMix(), 0);
  EXPECT_FLOAT_EQ(c->skeleton->data().scale, 0.5f);
  // Already posed: every slot that shows a picture has its image in the group,
  // from the character's own folder.
  ASSERT_GT(g->numChildren(), 10u);
  for (const auto& n : g->children()) EXPECT_EQ(n->assetName().rfind("koala/images/", 0), 0u) << n->assetName();
  // The load scale shrinks the pictures: the head is half its file size.
  auto head = c->skeleton->slotNode(c->skeleton->data().findSlot("head"));
  ASSERT_TRUE(head);
  auto full = eng::readSkeletonData("koala/koala.json", 1);
  const auto& att = full->slots[full->findSlot("head")].attachments[0];
  EXPECT_NEAR(head->width(), att.width * 0.5f, 1e-3);
  // The feet stand on the group's origin: no picture reaches far below it.
  auto b = g->contentBounds();
  EXPECT_NEAR(b.yMax - (parent->y + 90), 0, 4);
}

TEST_F(CharactersTest, EveryStandardCharacterLoadsFromItsFolder) {
  cm::CharacterSet set;
  for (const char* name : cm::kStandardCharacters) set.load(*layer_, name, 0, 0);
  ASSERT_EQ(set.size(), 6u);
  for (int i = 1; i <= 6; ++i) {
    cm::Character* c = set.at(i);
    ASSERT_TRUE(c->loaded()) << c->name;
    EXPECT_EQ(c->name, cm::kStandardCharacters[i - 1]);
    EXPECT_EQ(c->skeleton->data().fileName, std::string(c->name) + "/" + c->name + ".json");
  }
  EXPECT_EQ(set.at(0), nullptr);
  EXPECT_EQ(set.at(7), nullptr);
  EXPECT_EQ(cm::characterFile("zorro", "ecuaciones/"), "ecuaciones/zorro/zorro.json");
}

TEST_F(CharactersTest, AMissingCharacterKeepsItsNumberAndHarmsNothing) {
  cm::CharacterSet set;
  set.load(*layer_, "koala", 0, 0);
  eng::GroupPtr missing = set.load(*layer_, "nadie", 100, 50);
  set.load(*layer_, "zorro", 0, 0);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.at(2)->loaded());
  EXPECT_EQ(missing->parent(), layer_.get());
  EXPECT_EQ(missing->numChildren(), 0u);
  EXPECT_EQ(set.at(3)->name, "zorro");
  bool logged = false;
  for (const auto& l : eng::logLines()) logged |= l.find("nadie/nadie.json") != std::string::npos;
  EXPECT_TRUE(logged);
  set.react(2, "alegria");
  set.react(3, "alegria");
  frames(set, 0, 3);
  EXPECT_EQ(set.at(3)->current(), "alegria");
  EXPECT_EQ(set.at(2)->current(), "");
}

TEST_F(CharactersTest, ClearDropsTheCharactersButNotTheirGroups) {
  cm::CharacterSet set;
  set.touchable = true;  // its handler must not keep the character alive
  eng::GroupPtr g = set.load(*layer_, "conejo", 0, 0);
  std::weak_ptr<cm::Character> weak = set.characters().front();
  set.clear();
  EXPECT_EQ(set.size(), 0u);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(g->parent(), layer_.get());
  // Touching the group of a character that was dropped does nothing harmful.
  auto b = g->contentBounds();
  eng::engine().touch(eng::TouchPhase::Began, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// ---------------------------------------------------------------- reactions

TEST_F(CharactersTest, SetReplacesAtOnceWithoutBlending) {
  cm::CharacterSet set;
  set.load(*layer_, "mapache", 0, 0);
  cm::Character* c = set.at(1);
  frames(set, 0, 61);  // one second of standby
  c->react("alegria");
  auto e = c->state->current(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name(), "alegria");
  EXPECT_DOUBLE_EQ(e->trackTime, 0);
  EXPECT_FALSE(e->mixingFrom);
  set.update(1000 + 100);
  // The pose is alegria's own at 0.1 s, with nothing of standby mixed in.
  cm::CharacterSet ref;
  ref.load(*layer_, "mapache", 0, 0);
  ref.at(1)->play("alegria", false);
  ref.at(1)->advance(0.1f);
  for (const char* bone : {"head", "arm_l", "arm_r", "torso", "root", "tail"}) {
    const eng::Bone* a = c->skeleton->findBone(bone);
    const eng::Bone* b = ref.at(1)->skeleton->findBone(bone);
    EXPECT_NEAR(a->rotation, b->rotation, 1e-4) << bone;
    EXPECT_NEAR(a->x, b->x, 1e-4) << bone;
    EXPECT_NEAR(a->y, b->y, 1e-4) << bone;
    EXPECT_NEAR(a->scaleX, b->scaleX, 1e-5) << bone;
  }
}

TEST_F(CharactersTest, QueuedAnimationWaitsForALoopingOneToPlayThroughOnce) {
  cm::CharacterSet set;
  set.load(*layer_, "koala", 0, 0);
  cm::Character* c = set.at(1);
  const float standby = duration("koala", "standby");
  ASSERT_GT(standby, 0.5f);
  c->queue("error", false);
  EXPECT_EQ(c->state->queued(0), 1u);
  set.update(0);
  set.update((standby - 0.1) * 1000);
  EXPECT_EQ(c->current(), "standby");
  set.update((standby + 0.2) * 1000);
  EXPECT_EQ(c->current(), "error");
  // It starts with the time that ran past the end of the loop.
  EXPECT_NEAR(c->trackTime(), 0.2, 1e-4);
}

TEST_F(CharactersTest, ReactionPlaysOnceThenFallsBackToStandby) {
  struct Case {
    const char* character;
    const char* reaction;
  } cases[] = {{"ardilla", "alegria"}, {"zorro", "error"}, {"mofeta", "error"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.character) + " " + k.reaction);
    cm::CharacterSet set;
    set.load(*layer_, k.character, 0, 0);
    cm::Character* c = set.at(1);
    const float d = duration(k.character, k.reaction);
    ASSERT_GT(d, 0.5f);
    set.react(1, k.reaction);
    EXPECT_EQ(c->current(), k.reaction);
    EXPECT_FALSE(c->state->current(0)->loop);
    set.update(0);
    set.update((d - 0.05) * 1000);
    EXPECT_EQ(c->current(), k.reaction);
    set.update((d + 0.05) * 1000);
    EXPECT_EQ(c->current(), "standby");
    EXPECT_TRUE(c->state->current(0)->loop);
    EXPECT_EQ(c->state->queued(0), 0u);
    set.update((d + 20) * 1000);
    EXPECT_EQ(c->current(), "standby");
  }
}

TEST_F(CharactersTest, ANewReactionCutsTheOldOneAndIdlesAfterTheNewOne) {
  cm::CharacterSet set;
  set.load(*layer_, "conejo", 0, 0);
  cm::Character* c = set.at(1);
  set.update(0);
  set.react(1, "alegria");
  set.update(500);
  set.react(1, "error");
  EXPECT_EQ(c->current(), "error");
  EXPECT_DOUBLE_EQ(c->trackTime(), 0);
  EXPECT_FALSE(c->state->current(0)->mixingFrom);
  EXPECT_EQ(c->state->queued(0), 1u);  // only the standby behind error
  const float d = duration("conejo", "error");
  set.update(500 + (d + 0.05) * 1000);
  EXPECT_EQ(c->current(), "standby");
}

TEST_F(CharactersTest, ReactionsOutOfRangeAndUnknownAnimationsAreIgnored) {
  cm::CharacterSet set;
  set.load(*layer_, "koala", 0, 0);
  set.react(0, "alegria");
  set.react(2, "alegria");
  set.react(1, "volar");
  cm::Character* c = set.at(1);
  EXPECT_EQ(c->current(), "standby");
  EXPECT_EQ(c->state->queued(0), 0u);  // no standby queued behind a reaction that did not start
}

TEST_F(CharactersTest, PlayAllSetsEveryCharacterWithNothingQueued) {
  cm::CharacterSet set(1, 0.8f, true);
  for (const char* n : {"koala", "zorro", "conejo"}) set.load(*layer_, n, 0, 0);
  set.react(2, "error");
  set.playAll("alegria", true);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(set.at(i)->current(), "alegria");
    EXPECT_TRUE(set.at(i)->state->current(0)->loop);
    EXPECT_EQ(set.at(i)->state->queued(0), 0u);
  }
}

// ---------------------------------------------------------------- the per-frame update

TEST_F(CharactersTest, ElapsedTimeIsZeroOnTheFirstFrameAndScaledAfter) {
  cm::CharacterSet set(1, 0.7f, false);
  set.load(*layer_, "ardilla", 0, 0);
  cm::Character* c = set.at(1);
  set.update(5000);  // first frame: however late, nothing elapses
  EXPECT_DOUBLE_EQ(c->trackTime(), 0);
  EXPECT_DOUBLE_EQ(set.previousFrameTime(), 5);
  set.update(5100);
  EXPECT_NEAR(c->trackTime(), 0.1 * 0.7, 1e-6);
  set.update(5100);  // a repeated time adds nothing
  EXPECT_NEAR(c->trackTime(), 0.1 * 0.7, 1e-6);
}

TEST_F(CharactersTest, ReenteringTheSceneStartsWithElapsedZero) {
  // The set is run state: it outlives the visit, as a scene member does.
  cm::CharacterSet set(0.6f, 0.7f, true);
  auto visit = [&] {
    auto view = layer_->add(eng::Group::create());
    set.clear();
    set.load(*view, "koala", 0, 0);
    set.start();
    return view;
  };
  auto view = visit();
  eng::engine().advance(1000);
  double firstVisit = set.at(1)->trackTime();
  EXPECT_GT(firstVisit, 0.5);
  set.stop();
  view->removeSelf();
  eng::engine().advance(30000);  // time spent elsewhere
  view = visit();
  eng::engine().advance(kFrameMs);  // the first frame of the second visit
  // Only the drift of character 1 has been added: no time from elsewhere.
  EXPECT_NEAR(set.at(1)->trackTime(), 0.001, 1e-6);
  set.stop();
}

TEST_F(CharactersTest, StoppedCharactersKeepTheirPose) {
  cm::CharacterSet set;
  set.load(*layer_, "zorro", 0, 0);
  set.start();
  EXPECT_TRUE(set.running());
  eng::engine().advance(500);
  set.react(1, "alegria");
  eng::engine().advance(300);
  set.stop();
  EXPECT_FALSE(set.running());
  cm::Character* c = set.at(1);
  double t = c->trackTime();
  float rootY = c->skeleton->findBone("root")->y;
  EXPECT_GT(rootY, 1);  // in the air
  eng::engine().advance(2000);
  EXPECT_DOUBLE_EQ(c->trackTime(), t);
  EXPECT_FLOAT_EQ(c->skeleton->findBone("root")->y, rootY);
  // Started again it goes on from there, not by the time it stood still.
  set.start();
  eng::engine().advance(kFrameMs);
  EXPECT_DOUBLE_EQ(c->trackTime(), t);
  eng::engine().advance(kFrameMs);
  EXPECT_NEAR(c->trackTime(), t + kFrameMs / 1000, 1e-6);
}

TEST_F(CharactersTest, DriftPutsEachCharacterFurtherAhead) {
  struct Case {
    bool drift;
    float speed;
  } cases[] = {{true, 0.7f}, {true, 1.0f}, {false, 1.0f}, {false, 0.8f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "drift " << k.drift << " speed " << k.speed);
    cm::CharacterSet set(0.5f, k.speed, k.drift);
    for (const char* n : {"ardilla", "koala", "conejo"}) set.load(*layer_, n, 0, 0);
    const int n = 90;
    frames(set, 2000, n);
    double t1 = set.at(1)->trackTime(), t2 = set.at(2)->trackTime(), t3 = set.at(3)->trackTime();
    double ahead = k.drift ? n / 1000.0 : 0.0;
    EXPECT_NEAR(t2 - t1, ahead, 1e-5);
    EXPECT_NEAR(t3 - t1, 2 * ahead, 1e-5);
    // Character 1 itself: the frames' time times the speed, plus its own drift.
    EXPECT_NEAR(t1, (n - 1) * kFrameMs / 1000 * k.speed + (k.drift ? n / 1000.0 : 0.0), 1e-4);
  }
}

TEST_F(CharactersTest, ADestroyedSetStopsItsFrameWork) {
  auto set = std::make_unique<cm::CharacterSet>();
  set->load(*layer_, "koala", 0, 0);
  set->start();
  size_t listeners = eng::listenerCount();
  set.reset();
  EXPECT_EQ(eng::listenerCount(), listeners - 1);
  eng::engine().advance(100);  // nothing runs on the destroyed set
}

// ---------------------------------------------------------------- touch

TEST_F(CharactersTest, TouchingACharacterMakesItCheerOnceAndRestartsTheCheer) {
  cm::CharacterSet set(1.2f, 0.8f, true);
  set.touchable = true;
  set.load(*layer_, "conejo", 348, 551);
  set.load(*layer_, "koala", 760, 551);
  cm::Character* c = set.at(1);
  cm::Character* other = set.at(2);
  auto b = c->group->contentBounds();
  float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
  set.update(0);
  set.update(400);
  EXPECT_TRUE(eng::engine().touch(eng::TouchPhase::Began, x, y));
  EXPECT_EQ(c->current(), "alegria");
  EXPECT_TRUE(c->state->current(0)->loop);
  EXPECT_EQ(c->state->queued(0), 1u);
  EXPECT_EQ(other->current(), "standby");
  EXPECT_TRUE(eng::engine().touch(eng::TouchPhase::Ended, x, y));
  EXPECT_EQ(c->current(), "alegria");
  set.update(700);
  EXPECT_GT(c->trackTime(), 0.2);
  // Touched again while it cheers: the cheer starts over.
  eng::engine().touch(eng::TouchPhase::Began, x, y);
  EXPECT_DOUBLE_EQ(c->trackTime(), 0);
  EXPECT_EQ(c->state->queued(0), 1u);
  eng::engine().touch(eng::TouchPhase::Ended, x, y);
  // One cheer, then idle.
  const float d = duration("conejo", "alegria");
  set.update(700 + (d / 0.8 + 0.1) * 1000);
  EXPECT_EQ(c->current(), "standby");
}

TEST_F(CharactersTest, CharactersAreNotTouchableUnlessTheSetSaysSo) {
  cm::CharacterSet set;
  set.load(*layer_, "conejo", 480, 600);
  auto b = set.at(1)->group->contentBounds();
  EXPECT_FALSE(eng::engine().touch(eng::TouchPhase::Began, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2));
  EXPECT_EQ(set.at(1)->current(), "standby");
  // And a touchable one ignores touches that miss it.
  cm::CharacterSet touchable;
  touchable.touchable = true;
  touchable.load(*layer_, "koala", 200, 300);
  auto kb = touchable.at(1)->group->contentBounds();
  EXPECT_FALSE(eng::engine().touch(eng::TouchPhase::Began, kb.xMax + 30, kb.yMin - 30));
  EXPECT_EQ(touchable.at(1)->current(), "standby");
}

// ---------------------------------------------------------------- the overlay's loader

TEST_F(CharactersTest, SingleLoaderShowsOneCharacterCheeringOnce) {
  cm::CharacterSet set(1.4f, 1, false);
  set.load(*layer_, "koala", 0, 0);
  set.load(*layer_, "zorro", 0, 0);
  eng::GroupPtr g = set.loadSingle(*layer_, "mofeta", 40, 718);
  ASSERT_EQ(set.size(), 1u);
  cm::Character* c = set.at(1);
  EXPECT_EQ(c->name, "mofeta");
  EXPECT_EQ(c->group, g);
  EXPECT_FLOAT_EQ(g->x, 40);
  EXPECT_FLOAT_EQ(g->y, 718);
  EXPECT_EQ(c->current(), "alegria");
  EXPECT_FALSE(c->state->current(0)->loop);
  EXPECT_EQ(c->state->queued(0), 0u);
  EXPECT_FLOAT_EQ(c->skeleton->data().scale, 1.4f);
  // Shown in its setup pose before the first frame.
  EXPECT_GT(g->numChildren(), 10u);
  // The overlay's reaction: alegria once, then standby.
  set.react(1, "alegria");
  set.update(0);
  set.update((duration("mofeta", "alegria") + 0.1) * 1000);
  EXPECT_EQ(c->current(), "standby");
}

}  // namespace
