// Particle emitters, the fireworks burst and the smoke trail, on the engine
// without a window. Each draw test seeds the shared generator, emits, then
// seeds it again and replays the draws in the documented order to find where
// every particle must start, end and turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/owner.h"
#include "engine/core/random.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "kit/emitters.h"
#include "kit/fuegos.h"
#include "kit/humo.h"

using namespace cm;

namespace {

// A replay only matches when the same seed is set right before the emit and again right before the
// replay, with no other draw in between.
constexpr uint32_t kSeed = 4242;

// Runs each test on a fresh engine without a renderer and gives it one empty group, layer_, to
// emit into. Time moves only when a test calls advance(), so positions can be checked at exact
// moments of a flight.
class KitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    // A failure here leaves SetUp at once, so layer_ stays null; gtest then skips the test body
    // but still runs TearDown.
    ASSERT_TRUE(eng::engine().init(cfg));
    resetGlobals();
    // Late callbacks and the sound log are cleared because tests compare them with absolute
    // counts, which must not include anything from an earlier test.
    eng::resetLateCallbacks();
    eng::audio().clearLog();
    layer_ = eng::engine().scenesLayer()->add(eng::Group::create());
  }
  void TearDown() override { eng::engine().shutdown(); }

  // Returned by value, so the caller's copy holds a reference to each node and can still read its
  // end values after the particle has left the layer.
  std::vector<std::shared_ptr<eng::Node>> particles() const { return layer_->children(); }
  // The EXPECT does not stop the helper: with an empty layer it records the failure and returns
  // null, so callers assert on the result before using it.
  std::shared_ptr<eng::Node> only() const {
    EXPECT_EQ(layer_->numChildren(), 1u);
    return layer_->numChildren() ? layer_->children().front() : nullptr;
  }
  // rfind(prefix, 0) can match only at position 0, which makes it a starts-with test: "played"
  // counts each line that begins with that word, not lines that contain it further on.
  int logCount(const std::string& prefix) const {
    const auto& log = eng::audio().playLog();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  eng::GroupPtr layer_;
};

// The record with another kind of particle.
Emitter ofKind(Emitter e, Emitter::Kind kind) {
  // The record came in by value, so the caller's own record keeps its kind and can be reused for
  // the next case.
  e.kind = kind;
  return e;
}

// Where a burst particle must go, replayed from the generator.
struct Flight {
  // Whole numbers, because the draws give ints even when their bounds are fractions. The colours
  // default to 1, the tint expected of particles that draw none.
  int startX, startY, endX, endY, rotation;
  float red = 1, green = 1, blue = 1;
};

// The order and number of draws must match the emitter's exactly, since one draw more or less
// shifts all that follow. For x = 400 and a radiusRange of 120, the start lies in 370..430 and the
// end in 280..520. Calling it repeatedly after one seeding replays successive particles.
Flight replayBurst(float x, float y, const Emitter& e, bool hearts) {
  Flight f{};
  f.startX = eng::random(x - e.radiusRange / 4.0, x + e.radiusRange / 4.0);
  f.startY = eng::random(y - e.radiusRange / 4.0, y + e.radiusRange / 4.0);
  f.endX = eng::random(x - e.radiusRange, x + e.radiusRange);
  f.endY = eng::random(y - e.radiusRange, y + e.radiusRange);
  // The three tint draws fall between the end point and the rotation. Other kinds skip them
  // altogether; drawing and discarding them would give the wrong rotation here.
  if (hearts) {
    f.red = eng::random(100, 255) / 255.f;
    f.green = eng::random(200, 255) / 255.f;
    f.blue = eng::random(200, 255) / 255.f;
  }
  // The lower bound is 1, so a particle turns by at least one degree, and a bound of 1 leaves a
  // single possible result.
  f.rotation = eng::random(1, e.particleRotation);
  return f;
}

// ---------------------------------------------------------------- bursts

struct BurstCase {
  // One row of the burst test. The hearts flag tells the replay to consume the tint draws, so it
  // must agree with kind.
  const char* label;
  Emitter::Kind kind;
  bool hearts;
  const char* image;
  const char* name;
};

const BurstCase kBursts[] = {
    {"plain", Emitter::Plain, false, "brillo2.png", kParticleName},
    {"hearts", Emitter::Hearts, true, "images/corazon.png", kHeartName},
    {"balloons", Emitter::Balloons, false, "globos/globo3.png", kBalloonName},
    {"bubbles", Emitter::Bubbles, false, "pomp.png", kBubbleName},
};

// Checks one particle of each row at three moments: just emitted, half-way and finished. Start
// values come from the replayed draws or straight from the record, so a change in the emitter's
// draw order shows up here first.
TEST_F(KitFixture, EachModuleStartsEndsAndTurnsWhereItsDrawsSay) {
  const Emitter e = Emitter{.radiusRange = 120,
                            .particleRotation = 720,
                            .initScale = 0.4f,
                            .endScale = 1.5f,
                            .initAlpha = 0.8f,
                            .endAlpha = 0.1f,
                            .particleDuration = 1000};
  for (const auto& c : kBursts) {
    SCOPED_TRACE(c.label);
    // only() expects a single child, so nothing from the previous row may remain in the layer.
    layer_->clear();
    eng::seedRandom(kSeed);
    emitter::emit(ofKind(e, c.kind), *layer_, 400, 300, c.image);
    eng::seedRandom(kSeed);
    const Flight f = replayBurst(400, 300, e, c.hearts);

    auto p = only();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->assetName(), c.image);
    EXPECT_EQ(p->name, c.name);
    EXPECT_GT(p->width(), 0) << "the particle shows its picture at its natural size";
    EXPECT_FLOAT_EQ(p->anchorX, 0.5f);
    EXPECT_FLOAT_EQ(p->x, f.startX);
    EXPECT_FLOAT_EQ(p->y, f.startY);
    EXPECT_FLOAT_EQ(p->rotation, 0);
    EXPECT_FLOAT_EQ(p->xScale, 0.4f);
    EXPECT_FLOAT_EQ(p->yScale, 0.4f);
    EXPECT_FLOAT_EQ(p->alpha, 0.8f);
    EXPECT_FLOAT_EQ(p->tint.r, f.red);
    EXPECT_FLOAT_EQ(p->tint.g, f.green);
    EXPECT_FLOAT_EQ(p->tint.b, f.blue);
    // Plain particles carry no touch handler, which is what lets touches through; the other three
    // kinds in the table have one for popping.
    EXPECT_EQ(static_cast<bool>(p->onTouch), c.kind != Emitter::Plain);

    // Half-way through the flight a quadratic ease-out has covered three quarters.
    const double t0 = eng::now();
    eng::engine().advance(500);
    // The elapsed share is measured from the clock instead of taken as 0.5, because time may not
    // land exactly on 500 ms. At u = 0.5, k = 1 - 0.25 = 0.75, so the scale is 0.4 + 0.75 * 1.1 =
    // 1.225 and alpha is 0.8 - 0.75 * 0.7 = 0.275.
    const double u = (eng::now() - t0) / 1000, k = 1 - (1 - u) * (1 - u);
    // Stops the test if the clock is far from half-way, where the checks below would no longer be
    // looking at the middle of the curve.
    ASSERT_NEAR(k, 0.75, 0.02);
    EXPECT_NEAR(p->x, f.startX + k * (f.endX - f.startX), 0.01);
    EXPECT_NEAR(p->y, f.startY + k * (f.endY - f.startY), 0.01);
    EXPECT_NEAR(p->rotation, k * f.rotation, 0.01);
    EXPECT_NEAR(p->xScale, 0.4 + k * 1.1, 1e-4);
    EXPECT_NEAR(p->alpha, 0.8 - k * 0.7, 1e-4);

    // At the end it sits on its end values and has left its group.
    eng::engine().advance(500 + eng::kTickMs);
    // The flight of 1000 ms plus one tick has passed. The local pointer p keeps the node alive, so
    // its final values can still be read once the layer has dropped it.
    EXPECT_EQ(layer_->numChildren(), 0u);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_FLOAT_EQ(p->x, f.endX);
    EXPECT_FLOAT_EQ(p->y, f.endY);
    EXPECT_FLOAT_EQ(p->rotation, f.rotation);
    EXPECT_FLOAT_EQ(p->xScale, 1.5f);
    EXPECT_FLOAT_EQ(p->yScale, 1.5f);
    EXPECT_FLOAT_EQ(p->alpha, 0.1f);
  }
}

TEST_F(KitFixture, StartAndEndSpreadsAreCutTowardZeroAndIndependent) {
  // A spread of 7 around 0: the start bounds -1.75 and 1.75 are cut to -1 and 1
  // (not floored to -2), the end bounds are -7 and 7.
  const Emitter e = Emitter{.radiusRange = 7,
                            .particleRotation = 720,
                            .initScale = 1,
                            .endScale = 1,
                            .initAlpha = 1,
                            .endAlpha = 1,
                            .particleDuration = 500};
  // A fixed seed makes the 400 particles the same on each run, so the checks on which values turn
  // up cannot fail by chance.
  eng::seedRandom(kSeed);
  std::set<int> startX, startY, endX, endY, rotations;
  for (int i = 0; i < 400; ++i) emitter::emit(e, *layer_, 0, 0, "brillo1.png");
  eng::engine().advance(250);  // half-way: the start is known from the end and the curve
  // Dividing now() itself takes the clock as zero at the emits, unlike the burst test, which
  // subtracts a start time. Advancing the engine before the emits would break this.
  const double u = eng::now() / 500, k = 1 - (1 - u) * (1 - u);
  eng::seedRandom(kSeed);
  // Children are visited in the order they were emitted, and each replay consumes the draws of one
  // particle. At 250 of 500 ms none has left yet, so no particle is missing from the sequence.
  for (const auto& p : particles()) {
    const Flight f = replayBurst(0, 0, e, false);
    startX.insert(f.startX);
    startY.insert(f.startY);
    endX.insert(f.endX);
    endY.insert(f.endY);
    rotations.insert(f.rotation);
    EXPECT_NEAR(p->x, f.startX + k * (f.endX - f.startX), 0.01);
  }
  // Flooring the bounds would let -2 appear, and rounding them would give both -2 and 2. Exactly
  // three values prove the cut toward zero.
  EXPECT_EQ(startX, (std::set<int>{-1, 0, 1}));
  EXPECT_EQ(startY, (std::set<int>{-1, 0, 1}));
  EXPECT_EQ(*endX.begin(), -7);
  EXPECT_EQ(*endX.rbegin(), 7);
  // The whole numbers from -7 to 7 are 15 values, so each possible end is reached.
  EXPECT_EQ(endY.size(), 15u);
  EXPECT_GT(rotations.size(), 100u) << "every emit draws a rotation of its own";
}

// No seed is needed: with both bounds at 1 the draw has one possible result, whatever the
// generator's state.
TEST_F(KitFixture, RotationBoundOfOneEndsEveryParticleAtOneDegree) {
  const Emitter one = Emitter{.radiusRange = 50,
                              .particleRotation = 1,
                              .initScale = 1,
                              .endScale = 1,
                              .initAlpha = 1,
                              .endAlpha = 1,
                              .particleDuration = 300};
  std::vector<std::shared_ptr<eng::Node>> held;
  for (int i = 0; i < 30; ++i) emitter::emit(one, *layer_, 200, 200, "brillo1.png");
  // The nodes must be collected before the advance, because by 400 ms the 300 ms flights are over
  // and the layer no longer holds them.
  held = particles();
  eng::engine().advance(400);
  for (const auto& p : held) EXPECT_FLOAT_EQ(p->rotation, 1);
}

TEST_F(KitFixture, RotationBoundOf720AllowsUpToTwoTurns) {
  const Emitter e = Emitter{.radiusRange = 50,
                            .particleRotation = 720,
                            .initScale = 1,
                            .endScale = 1,
                            .initAlpha = 1,
                            .endAlpha = 1,
                            .particleDuration = 300};
  // The check for more than one full turn depends on what is drawn, so the seed is fixed to keep
  // the result the same on each run.
  eng::seedRandom(9);
  for (int i = 0; i < 300; ++i) emitter::emit(e, *layer_, 200, 200, "brillo1.png");
  auto held = particles();
  eng::engine().advance(400);
  float lo = 1e9f, hi = -1e9f;
  for (const auto& p : held) {
    lo = std::min(lo, p->rotation);
    hi = std::max(hi, p->rotation);
    // The rotation is drawn as a whole number and the finished tween sits exactly on it, so no
    // fraction may remain.
    EXPECT_EQ(p->rotation, std::floor(p->rotation)) << "whole degrees";
  }
  EXPECT_GE(lo, 1);
  EXPECT_LE(hi, 720);
  EXPECT_GT(hi, 360) << "more than one full turn occurs";
}

TEST_F(KitFixture, HeartTintsArePastel) {
  const Emitter e = Emitter{.radiusRange = 40,
                            .particleRotation = 90,
                            .initScale = 1,
                            .endScale = 1,
                            .initAlpha = 1,
                            .endAlpha = 1,
                            .particleDuration = 500,
                            .kind = Emitter::Hearts};
  eng::seedRandom(11);
  for (int i = 0; i < 300; ++i) emitter::emit(e, *layer_, 300, 300, "images/corazon.png");
  // Starting at 2, above the largest tint of 1, makes the first particle set each minimum. Tints
  // are read without advancing the clock, as the emitter sets them at once.
  float minR = 2, minG = 2, minB = 2;
  for (const auto& p : particles()) {
    minR = std::min(minR, p->tint.r);
    minG = std::min(minG, p->tint.g);
    minB = std::min(minB, p->tint.b);
    EXPECT_LE(p->tint.r, 1.f);
    EXPECT_LE(p->tint.g, 1.f);
    EXPECT_LE(p->tint.b, 1.f);
  }
  // The small margin absorbs float rounding in the division by 255. Only the lower bounds need it,
  // as 255/255 is exactly 1.
  EXPECT_GE(minR, 100 / 255.f - 1e-6f);
  // Red has 156 possible values, 100 to 255, and 20 of them lie below 120, so 300 hearts should
  // include some of those. This tells a true lower bound of 100 from a higher one.
  EXPECT_LT(minR, 120 / 255.f) << "red reaches down to about 100/255";
  EXPECT_GE(minG, 200 / 255.f - 1e-6f);
  EXPECT_GE(minB, 200 / 255.f - 1e-6f);
}

TEST_F(KitFixture, WideSpreadThrowsParticlesOffScreenAndStillRemovesThem) {
  const Emitter e = Emitter{.radiusRange = 720,
                            .particleRotation = 720,
                            .initScale = 0.4f,
                            .endScale = 1.5f,
                            .initAlpha = 0.8f,
                            .endAlpha = 0,
                            .particleDuration = 2000};
  eng::seedRandom(3);
  // C++ does not fix which of the two point arguments draws first. That is harmless here because
  // nothing replays these draws; a replaying test must draw them in separate steps.
  for (int i = 0; i < 100; ++i) emitter::emit(e, *layer_, eng::random(960), eng::random(720), "brillo3.png");
  auto held = particles();
  eng::engine().advance(2000 + eng::kTickMs);
  int outside = 0;
  for (const auto& p : held) {
    EXPECT_EQ(p->parent(), nullptr);
    // A particle emitted at x = 900 can end anywhere from 180 to 1620, so many finish beyond the
    // 960 by 720 screen. Leaving the screen must not keep them from being removed.
    if (p->x < 0 || p->x > 960 || p->y < 0 || p->y > 720) ++outside;
  }
  EXPECT_GT(outside, 20);
  EXPECT_EQ(layer_->numChildren(), 0u);
  // Each flight's tween has to end along with its particle; one left over would show in this
  // count.
  EXPECT_EQ(eng::tweenCount(), 0u);
}

// Leaves a scene 200 ms into flights of 1500 ms. The particles must be freed with their scene, and
// neither their tweens nor a pop sound may run afterwards.
TEST_F(KitFixture, ParticlesOfALeftSceneEndSilently) {
  struct Burst : eng::Scene {
    void create(eng::Group& view) override {
      // The record is a temporary: particles must not depend on it.
      for (int i = 0; i < 10; ++i) {
        emitter::emit(Emitter{.radiusRange = 100,
                              .particleRotation = 90,
                              .initScale = 1,
                              .endScale = 1,
                              .initAlpha = 1,
                              .endAlpha = 0,
                              .particleDuration = 1500,
                              .kind = Emitter::Balloons},
                      view, 480, 360, "globos/globo1.png");
        emitter::emit(Emitter{.radiusRange = 100,
                              .particleRotation = 90,
                              .initScale = 1,
                              .endScale = 1,
                              .initAlpha = 1,
                              .endAlpha = 0,
                              .particleDuration = 1500},
                      view, 480, 360, "brillo1.png");
      }
    }
  };
  auto& m = eng::engine().scenes();
  m.registerScene("burst", [] { return std::make_unique<Burst>(); });
  m.registerScene("calm", [] { return std::make_unique<eng::Scene>(); });
  m.gotoScene("burst");
  eng::engine().advance(200);
  // A weak pointer watches the particle without keeping it alive; a shared one would make the
  // expired() check below fail by itself.
  std::weak_ptr<eng::Node> one = m.current()->view()->children().front();
  m.gotoScene("calm");
  // Runs well past the 1300 ms the flights had left, so any callback that survived the scene would
  // have come due by now.
  eng::engine().advance(2000);
  EXPECT_TRUE(one.expired());
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(eng::tweenCount(), 0u);
  EXPECT_EQ(logCount("played"), 0);
}

// ---------------------------------------------------------------- popping

struct PopCase {
  const char* label;
  Emitter::Kind kind;
  const char* image;
  std::vector<std::string> sounds;  // the pop is one of these
  // True where a pop loads its sound each time, false where the sound is loaded at most once and
  // then reused.
  bool loadsAtEachPop;
};

const PopCase kPops[] = {
    {"hearts", Emitter::Hearts, "images/corazon.png", {"mp3/pop1.mp3", "mp3/pop2.mp3", "mp3/pop3.mp3"}, true},
    {"balloons", Emitter::Balloons, "globos/globo2.png", {"mp3/balloon_explota.mp3"}, false},
    {"bubbles", Emitter::Bubbles, "pomp.png", {"mp3/pop1.mp3"}, false},
};

// Adds a screen-sized rectangle under the particles that records the phases reaching it. A phase
// missing from belowLog_ was therefore claimed by a particle, and one present was let through.
class PopFixture : public KitFixture {
 protected:
  // The base SetUp goes first because it creates layer_. Inserting the rectangle before any
  // particle is emitted keeps it beneath them in the child order.
  void SetUp() override {
    KitFixture::SetUp();
    // Something touchable beneath the particles, as the scenes have.
    below_ = eng::Rect::create(480, 360, 960, 720);
    below_->name = "below";
    below_->onTouch = [this](const eng::TouchEvent& ev) {
      belowLog_.push_back(eng::phaseName(ev.phase));
      return true;
    };
    layer_->insert(below_);
  }
  // A particle that stays on (300, 300) for its whole flight.
  std::shared_ptr<eng::Node> still(const PopCase& c, double ms = 3000) {
    // A radiusRange of 0 makes the bounds of both the start and the end equal to 300, so the
    // particle only turns in place, by 10 degrees at most, and the tests know where to touch it.
    emitter::emit(Emitter{.radiusRange = 0,
                          .particleRotation = 10,
                          .initScale = 1,
                          .endScale = 1,
                          .initAlpha = 1,
                          .endAlpha = 1,
                          .particleDuration = static_cast<float>(ms),
                          .kind = c.kind},
                  *layer_, 300, 300, c.image);
    // A new particle is added after the existing children, so the last child is the one just
    // emitted. Popped ones may still be in the layer before it.
    return layer_->children().back();
  }
  // Lists this case's pops in the order they were played. The space after the path makes the whole
  // path match, so a longer path that merely begins the same way is not counted.
  std::vector<std::string> pops(const PopCase& c) const {
    std::vector<std::string> out;
    for (const auto& l : eng::audio().playLog())
      for (const auto& s : c.sounds)
        if (l.rfind("played " + s + " ", 0) == 0) out.push_back(s);
    return out;
  }
  void tap(float x, float y) {
    eng::engine().touch(eng::TouchPhase::Began, x, y);
    eng::engine().touch(eng::TouchPhase::Ended, x, y);
  }
  std::shared_ptr<eng::Rect> below_;
  std::vector<std::string> belowLog_;
};

TEST_F(PopFixture, ATouchEndingOverTheParticlePopsItWithItsSoundEvenWithSoundOff) {
  for (bool soundOn : {true, false}) {
    for (const auto& c : kPops) {
      SCOPED_TRACE(std::string(c.label) + (soundOn ? " sound on" : " sound off"));
      G().SoundOn = soundOn;
      // Both logs are cleared for each case, since the checks below expect exact contents for one
      // particle.
      eng::audio().clearLog();
      belowLog_.clear();
      auto p = still(c);
      ASSERT_GT(p->width(), 0);

      eng::engine().touch(eng::TouchPhase::Began, 300, 300);
      eng::engine().touch(eng::TouchPhase::Moved, 302, 301);
      EXPECT_TRUE(p->isVisible);
      EXPECT_TRUE(pops(c).empty()) << "nothing pops before the finger is lifted";
      eng::engine().touch(eng::TouchPhase::Ended, 302, 301);

      EXPECT_FALSE(p->isVisible);
      EXPECT_FALSE(p->onTouch);
      EXPECT_EQ(pops(c).size(), 1u);
      // Began, moved and ended all stopped at the particle. Had it claimed only the last phase,
      // the rectangle would have recorded the first two.
      EXPECT_TRUE(belowLog_.empty()) << "a visible particle claims every phase";

      // Popped, it takes no more touches: they go to what lies beneath.
      tap(300, 300);
      EXPECT_EQ(belowLog_, (std::vector<std::string>{"began", "ended"}));
      EXPECT_EQ(pops(c).size(), 1u);

      // It goes on with its flight unseen and leaves at the end.
      EXPECT_EQ(p->parent(), layer_.get());
      eng::engine().advance(3000 + eng::kTickMs);
      EXPECT_EQ(p->parent(), nullptr);
    }
  }
}

// Each phase goes to whatever lies under its own position, not to the node where the touch began.
// So the rectangle gets "began" and "moved", and the particle pops on an "ended" whose start it
// never saw.
TEST_F(PopFixture, ATouchBegunOnTheBackgroundPopsTheParticleItEndsOver) {
  for (const auto& c : kPops) {
    SCOPED_TRACE(c.label);
    eng::audio().clearLog();
    belowLog_.clear();
    auto p = still(c);
    eng::engine().touch(eng::TouchPhase::Began, 700, 600);
    eng::engine().touch(eng::TouchPhase::Moved, 500, 400);
    eng::engine().touch(eng::TouchPhase::Ended, 300, 300);
    EXPECT_FALSE(p->isVisible);
    EXPECT_EQ(pops(c).size(), 1u);
    EXPECT_EQ(belowLog_, (std::vector<std::string>{"began", "moved"}));
  }
}

TEST_F(PopFixture, ATouchThatLeavesTheParticleBeforeEndingDoesNotPopIt) {
  for (const auto& c : kPops) {
    SCOPED_TRACE(c.label);
    eng::audio().clearLog();
    auto p = still(c);
    eng::engine().touch(eng::TouchPhase::Began, 300, 300);
    eng::engine().touch(eng::TouchPhase::Ended, 800, 600);
    EXPECT_TRUE(p->isVisible);
    EXPECT_TRUE(p->onTouch);
    EXPECT_TRUE(pops(c).empty());
    // This particle was not popped and the clock has not moved, so it would otherwise still be
    // touchable on the same spot during the next case.
    p->removeSelf();
  }
}

TEST_F(PopFixture, PlainParticlesLetTouchesThrough) {
  emitter::emit(Emitter{.radiusRange = 0,
                        .particleRotation = 10,
                        .initScale = 1,
                        .endScale = 1,
                        .initAlpha = 1,
                        .endAlpha = 1,
                        .particleDuration = 3000},
                *layer_, 300, 300, "brillo2.png");
  tap(300, 300);
  EXPECT_EQ(belowLog_, (std::vector<std::string>{"began", "ended"}));
  EXPECT_TRUE(layer_->children().back()->isVisible);
  EXPECT_EQ(logCount("played"), 0);
}

TEST_F(PopFixture, HeartsDrawAPopAtEachPopWhileBalloonsAndBubblesKeepTheirs) {
  eng::seedRandom(21);
  for (const auto& c : kPops) {
    SCOPED_TRACE(c.label);
    // Whatever earlier tests loaded: balloons and bubbles load theirs at most once.
    eng::audio().clearLog();
    // The clock stands still during the twelve rounds, so earlier particles remain in the layer.
    // Being popped, they ignore touches, and each tap reaches the new one.
    for (int i = 0; i < 12; ++i) {
      still(c);
      tap(300, 300);
    }
    auto heard = pops(c);
    ASSERT_EQ(heard.size(), 12u);
    int loads = 0;
    // Loads are summed over all the sounds of the case, because a heart may load any of its three
    // at a given pop.
    for (const auto& s : c.sounds) loads += logCount("load " + s);
    if (c.loadsAtEachPop) {
      EXPECT_EQ(loads, 12);
      EXPECT_GT(std::set<std::string>(heard.begin(), heard.end()).size(), 1u) << "the pop is chosen at random";
    } else {
      EXPECT_LE(loads, 1);
    }
    // Longer than the 3000 ms flights, so the next kind starts without particles left from this
    // one.
    eng::engine().advance(3100);
  }
}

// ---------------------------------------------------------------- fireworks

TEST_F(KitFixture, FuegosEmitsTwentyPairsAtTheirOwnRandomPoints) {
  const Emitter rec = fuegosEmitter(360);
  EXPECT_FLOAT_EQ(rec.radiusRange, 360);
  EXPECT_FLOAT_EQ(rec.particleRotation, 720);
  EXPECT_FLOAT_EQ(rec.particleDuration, 2000);
  eng::seedRandom(kSeed);
  // Each particle takes draws for its own point, its image and its flight, so the replay below has
  // to follow the children one by one in that same order.
  fuegos(*layer_, rec);
  eng::Group& burst = fuegosLayer(*layer_);
  EXPECT_FLOAT_EQ(burst.resolution, kFuegosResolution);
  ASSERT_EQ(burst.numChildren(), 2u * kFuegosPairs);

  eng::seedRandom(kSeed);
  const auto kids = burst.children();
  for (size_t i = 0; i < kids.size(); ++i) {
    SCOPED_TRACE(i);
    // Declarators in one statement are evaluated left to right, so x is drawn before y. Written as
    // two function arguments, the order would be open and the replay could go wrong.
    const int x = eng::random(960), y = eng::random(720);
    // Each pair is one "particle" image followed by one "brillo" image, so even and odd children
    // draw their image from different ranges.
    const std::string image = i % 2 == 0 ? "images/particle" + std::to_string(eng::random(0, 4)) + ".png"
                                         : "images/brillo" + std::to_string(eng::random(3)) + ".png";
    const Flight f = replayBurst(x, y, rec, false);
    EXPECT_EQ(kids[i]->assetName(), image);
    EXPECT_FLOAT_EQ(kids[i]->x, f.startX);
    EXPECT_FLOAT_EQ(kids[i]->y, f.startY);
    EXPECT_FLOAT_EQ(kids[i]->xScale, 0.4f);
    EXPECT_FLOAT_EQ(kids[i]->alpha, 0.8f);
    EXPECT_FALSE(kids[i]->onTouch);
  }
  eng::engine().advance(2000 + eng::kTickMs);
  EXPECT_EQ(burst.numChildren(), 0u);
}

// The effects group starts below the playfield. A plain call must leave that order alone; passing
// true moves the group itself to the top of its parent, not just the burst inside it.
TEST_F(KitFixture, FuegosRaisesItsLayerOnlyWhenAsked) {
  auto scene = eng::engine().scenesLayer()->add(eng::Group::create());
  auto effects = scene->add(eng::Group::create());
  auto playfield = scene->add(eng::Group::create());
  fuegos(*effects, fuegosEmitter(720));
  EXPECT_EQ(scene->children().back(), playfield);
  fuegos(*effects, fuegosEmitter(720), true);
  EXPECT_EQ(scene->children().back(), effects);
  // No time has passed, so both bursts are still in flight, and finding them together shows that
  // the second call reused the first one's layer.
  EXPECT_EQ(fuegosLayer(*effects).numChildren(), 4u * kFuegosPairs);
}

// ---------------------------------------------------------------- smoke trail

struct Trail {
  int distance, angle, rotation, flightMs;
  float endX, endY;
};

// The draws run distance, angle, rotation, flight time. For kBoat the distance is 50..200 and the
// flight 1500..3000 ms. With y growing downward, 270 degrees points straight up: sine is -1, so a
// distance of 100 from y = 400 ends at y = 300.
Trail replayTrail(float x, float y, const TrailEmitter& e) {
  Trail t{};
  t.distance = eng::random(e.radiusRange / 4.0, e.radiusRange);
  t.angle = eng::random(e.initAngle, e.endAngle);
  const double rad = t.angle * std::numbers::pi / 180.0;
  t.endX = static_cast<float>(x + t.distance * std::cos(rad));
  t.endY = static_cast<float>(y + t.distance * std::sin(rad));
  t.rotation = eng::random(1, e.particleRotation);
  t.flightMs = eng::random(e.particleDuration / 2.0, e.particleDuration);
  return t;
}

// Smoke that rises straight up or leans as much as 30 degrees to the right, since 270 is straight
// up and 300 lies to its right.
const TrailEmitter kBoat = TrailEmitter{.initAngle = 270,
                                        .endAngle = 300,
                                        .radiusRange = 200,
                                        .particleRotation = 10,
                                        .initScale = 1,
                                        .endScale = 0.8f,
                                        .initAlpha = 0.9f,
                                        .endAlpha = 0.6f,
                                        .particleDuration = 3000};
// A wider cone, from 50 degrees left of straight up (220) to 30 degrees right of it (300).
const TrailEmitter kTrain = TrailEmitter{.initAngle = 220,
                                         .endAngle = 300,
                                         .radiusRange = 500,
                                         .particleRotation = 190,
                                         .initScale = 0.3f,
                                         .endScale = 0.8f,
                                         .initAlpha = 1,
                                         .endAlpha = 0.6f,
                                         .particleDuration = 3000};

TEST_F(KitFixture, TrailParticleStartsOnThePointAndFliesItsDrawsAtConstantSpeed) {
  for (const TrailEmitter& e : {kBoat, kTrain}) {
    layer_->clear();
    eng::seedRandom(kSeed);
    humo::emit(e, *layer_, 500, 400, "images/particle1.png");
    eng::seedRandom(kSeed);
    const Trail t = replayTrail(500, 400, e);

    auto p = only();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, kSmokeName);
    // Unlike a burst particle, a trail particle has no spread around its start: it leaves exactly
    // from the given point.
    EXPECT_FLOAT_EQ(p->x, 500);
    EXPECT_FLOAT_EQ(p->y, 400);
    EXPECT_FLOAT_EQ(p->xScale, e.initScale);
    EXPECT_FLOAT_EQ(p->alpha, e.initAlpha);

    // Linear: the share of the flight time gone is the share of every change made.
    const double t0 = eng::now();
    // Half of the flight time that was drawn, not of the record's particleDuration, which is only
    // the longest a flight can be.
    const double half = t.flightMs / 2.0;
    eng::engine().advance(half);
    const double k = (eng::now() - t0) / t.flightMs;
    ASSERT_NEAR(k, 0.5, 0.02);
    EXPECT_NEAR(p->x, 500 + k * (t.endX - 500), 0.01);
    EXPECT_NEAR(p->y, 400 + k * (t.endY - 400), 0.01);
    EXPECT_NEAR(p->rotation, k * t.rotation, 0.01);
    EXPECT_NEAR(p->xScale, e.initScale + k * (e.endScale - e.initScale), 1e-4);

    // Still flying a tick before its time; gone, on its end values, a tick after.
    eng::engine().advance(t0 + t.flightMs - 2 * eng::kTickMs - eng::now());
    EXPECT_EQ(p->parent(), layer_.get());
    // The clock stood two ticks before the end, so three more put it one tick past.
    eng::engine().advance(3 * eng::kTickMs);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_FLOAT_EQ(p->x, t.endX);
    EXPECT_FLOAT_EQ(p->y, t.endY);
    EXPECT_FLOAT_EQ(p->rotation, t.rotation);
    EXPECT_FLOAT_EQ(p->yScale, e.endScale);
    EXPECT_FLOAT_EQ(p->alpha, e.endAlpha);
  }
}

// Runs n trail particles from (x, y) to the end of their flights and gives
// their end points.
std::vector<eng::Vec2> flyTrail(eng::Group& layer, const TrailEmitter& e, float x, float y, int n) {
  for (int i = 0; i < n; ++i) humo::emit(e, layer, x, y, "images/particle2.png");
  // A copy of the child list, which keeps the particles readable after they leave. Every child is
  // taken for a trail particle, so the layer must be empty when this is called.
  auto held = layer.children();
  // No flight outlasts particleDuration, so this wait covers the slowest particle with 100 ms to
  // spare.
  eng::engine().advance(e.particleDuration + 100);
  std::vector<eng::Vec2> ends;
  for (const auto& p : held) {
    EXPECT_EQ(p->parent(), nullptr);
    ends.push_back({p->x, p->y});
  }
  return ends;
}

TEST_F(KitFixture, EqualAnglesSendEveryTrailParticleTheSameWayAtVaryingDistances) {
  eng::seedRandom(5);
  const TrailEmitter up = TrailEmitter{.initAngle = 270,
                                       .endAngle = 270,
                                       .radiusRange = 200,
                                       .particleRotation = 10,
                                       .initScale = 1,
                                       .endScale = 1,
                                       .initAlpha = 1,
                                       .endAlpha = 1,
                                       .particleDuration = 1000};
  float nearest = 1e9f, farthest = 0;
  for (const auto& end : flyTrail(*layer_, up, 300, 600, 300)) {
    // The cosine of 270 degrees does not come out as exactly zero in floating point, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(end.x, 300, 1e-3);
    const float d = 600 - end.y;
    // The shortest distance is a quarter of radiusRange: 200 / 4 = 50.
    EXPECT_GE(d, 50);
    EXPECT_LE(d, 200);
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
  }
  EXPECT_LT(nearest, 60);
  EXPECT_GT(farthest, 190);
}

TEST_F(KitFixture, TrailsStayInTheirConesAndRanges) {
  struct Case {
    const char* label;
    TrailEmitter e;
    // The distance limits are a quarter of the record's radiusRange and the whole of it: 50 and
    // 200 for the boat, 125 and 500 for the train.
    float minD, maxD;
  };
  for (const Case& c : {Case{"boat", kBoat, 50, 200}, Case{"train", kTrain, 125, 500}}) {
    SCOPED_TRACE(c.label);
    layer_->clear();
    eng::seedRandom(17);
    bool leftOfStraightUp = false, rightOfStraightUp = false;
    for (const auto& end : flyTrail(*layer_, c.e, 400, 500, 300)) {
      const float dx = end.x - 400, dy = end.y - 500;
      const float d = std::hypot(dx, dy);
      EXPECT_GE(d, c.minD - 1e-3f);
      EXPECT_LE(d, c.maxD + 1e-3f);
      EXPECT_LT(dy, 0) << "always upward";
      // For an upward flight atan2 gives an angle between -180 and 0, and adding 360 brings it to
      // the scale of the records: straight up is -90, which becomes 270.
      double angle = std::atan2(dy, dx) * 180 / std::numbers::pi + 360;  // 180..360
      EXPECT_GE(angle, c.e.initAngle - 1e-3);
      EXPECT_LE(angle, c.e.endAngle + 1e-3);
      // The margin keeps a particle sent straight up, whose dx is only rounding error, from
      // counting as a drift to either side.
      if (dx < -1e-3f) leftOfStraightUp = true;
      if (dx > 1e-3f) rightOfStraightUp = true;
    }
    EXPECT_TRUE(rightOfStraightUp);
    // The boat's smoke never drifts left of the funnel; the train's puffs do.
    EXPECT_EQ(leftOfStraightUp, std::string(c.label) == "train");
  }
}

TEST_F(KitFixture, NoTrailFlightIsShorterThanHalfItsLongest) {
  eng::seedRandom(8);
  for (int i = 0; i < 200; ++i) humo::emit(kBoat, *layer_, 400, 400, "images/particle3.png");
  // kBoat's flights last 1500 to 3000 ms, so one tick before 1500 all 200 must still be there.
  eng::engine().advance(1500 - eng::kTickMs);
  EXPECT_EQ(layer_->numChildren(), 200u);
  // The clock is now about 2250 ms, the middle of the range, so near half of the particles should
  // remain. The wide limits of 50 and 150 allow for the spread of the draws.
  eng::engine().advance(750);
  const size_t midway = layer_->numChildren();
  EXPECT_GT(midway, 50u);
  EXPECT_LT(midway, 150u);
  // This brings the total to exactly 3000 ms, the longest flight possible: 1500 - tick + 750 + 750
  // + tick.
  eng::engine().advance(750 + eng::kTickMs);
  EXPECT_EQ(layer_->numChildren(), 0u);
}

}  // namespace
