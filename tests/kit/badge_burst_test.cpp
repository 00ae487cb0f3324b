// The target badge and the star burst that several games share.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "kit/badge.h"
#include "kit/emitters.h"
#include "kit/star_burst.h"

using namespace cm;

namespace {

// Rows of the games that use the pieces: whack's badge and the train's ring.
const BadgeValues kWhackBadge{.shadowRadius = 110,
                              .discRadius = 100,
                              .discFill = {1, 1, 1, 0.8f},
                              .stars = 9,
                              .starScale = 0.9f,
                              .ringRadius = 90,
                              .startIndex = 5,
                              .numberSize = 150,
                              .numberColor = {1, 0.6f, 0, 1},
                              .pulseTo = 1.1f,
                              .pulseBack = 1.0f,
                              .pulseMs = 600};
// The step is in radians and wraps: 7.2 is one full turn plus about 0.92, so neighbours in the
// list sit some 53 degrees apart. Sparkle i lives 10 + 30 * i ms, from 40 ms for the first to 910
// ms for the last.
const StarBurstValues kTrainRing{.form = StarBurstValues::Ring,
                                 .radiusRange = 10,
                                 .initScale = 0.1f,
                                 .endScale = 0.7f,
                                 .initAlpha = 1,
                                 .endAlpha = 0,
                                 .durationBase = 10,
                                 .imagePrefix = "brillo",
                                 .count = 30,
                                 .distance = 50,
                                 .step = 7.2f,
                                 .durationPerIndex = 30};

// Each test gets a fresh engine without a renderer, reset globals and an empty play log, so sound
// counts start at zero and a test may change the globals freely.
class KitPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);  // the font measures the badge's number
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    resetGlobals();
    eng::audio().clearLog();
    layer_ = eng::engine().scenesLayer();
  }
  void TearDown() override { eng::engine().shutdown(); }
  // Counts the log lines that begin with "played " and the name; rfind with position 0 matches
  // only at the start of the line.
  int played(const std::string& name) {
    int n = 0;
    for (auto& l : eng::audio().playLog()) n += l.rfind("played " + name, 0) == 0;
    return n;
  }
  eng::GroupPtr layer_;
};

TEST_F(KitPieces, BadgeStarsFillTheRingClockwiseFromTheTop) {
  BadgeValues v = kWhackBadge;
  TargetBadge b(*layer_, 100, 100, v);
  // The stars are the third child of the badge's group, so adding or reordering children before
  // them breaks this lookup.
  auto* stars = dynamic_cast<eng::Group*>(b.group().children()[2].get());
  ASSERT_NE(stars, nullptr);
  ASSERT_EQ(stars->numChildren(), 9u);
  for (int i = 1; i <= 9; ++i) {
    // y grows downwards, so angle 0 is the bottom, where star 5 (startIndex) sits. Star 1 has
    // angle 2.79 and lands at about (31, -85), just right of the top; star 9 mirrors it on the
    // left. The 3.14 must match the badge's own constant: a more exact pi would move star 1 by
    // about 0.13, far beyond the tolerance.
    float a = static_cast<float>(5 - i) * 2 * 3.14f / 9;
    EXPECT_NEAR(stars->children()[i - 1]->x, 90 * std::sin(a), 1e-3);
    EXPECT_NEAR(stars->children()[i - 1]->y, 90 * std::cos(a), 1e-3);
    EXPECT_EQ(stars->children()[i - 1]->alpha, 0);
  }
}

TEST_F(KitPieces, ANumberTooWideForItsBadgeIsSetSmallerAndStillBounces) {
  eng::setAssetRoot(CM_ASSET_DIR);  // the font measures the number
  BadgeValues v = kWhackBadge;
  v.numberMaxWidth = 170;
  TargetBadge b(*layer_, 0, 0, v);
  b.setNumber(7);
  const float one = b.number()->width();
  // Here width() itself shrinks, so numberMaxWidth makes the text smaller and leaves the scale
  // near 1 for the bounce and the pulse.
  EXPECT_LT(one, 170);
  b.setNumber(188);
  EXPECT_NEAR(b.number()->width(), 170, 12) << "three digits in about the width allowed";
  EXPECT_GT(b.number()->width(), one);
  b.actualizaMarcador(1, true);
  eng::engine().advance(5000);
  EXPECT_GE(b.number()->xScale, 0.99f) << "the bounce and the pulse keep its size";
  EXPECT_LE(b.number()->xScale, v.pulseTo + 0.01f);
  v.numberMaxWidth = 0;
  TargetBadge wide(*layer_, 0, 0, v);
  wide.setNumber(188);
  EXPECT_GT(wide.number()->width(), 200) << "without a bound it keeps its size";
}

TEST_F(KitPieces, UpdateShowsTheScoreAndReportsAFullRing) {
  BadgeValues v = kWhackBadge;
  v.stars = 3;
  TargetBadge b(*layer_, 0, 0, v);
  b.setNumber(7);
  EXPECT_EQ(b.number()->text(), "7");
  // The result is true only once the score reaches the number of stars, here 3.
  EXPECT_FALSE(b.actualizaMarcador(1, true));
  EXPECT_EQ(b.starsShown(), 1);
  EXPECT_EQ(played("mp3/positive1.mp3"), 1);
  EXPECT_FALSE(b.actualizaMarcador(0, false));  // a wrong answer: no bounce, no sound
  EXPECT_EQ(b.starsShown(), 0);
  EXPECT_EQ(played("mp3/positive1.mp3"), 1);
  b.actualizaMarcador(1, true);
  b.actualizaMarcador(2, true);
  EXPECT_TRUE(b.actualizaMarcador(3, true));
  EXPECT_EQ(b.starsShown(), 3);
  // The newest star grows back from 1.5 to its size.
  eng::engine().advance(100);
  auto* stars = dynamic_cast<eng::Group*>(b.group().children()[2].get());
  // After 100 ms the third star is still shrinking towards starScale.
  EXPECT_GT(stars->children()[2]->xScale, v.starScale);
  eng::engine().advance(5000);
  EXPECT_NEAR(stars->children()[2]->xScale, v.starScale, 1e-3);
}

TEST_F(KitPieces, BounceIsSilentWithSoundOff) {
  // This must follow SetUp, which resets the globals; the next test's SetUp resets them again.
  G().SoundOn = false;
  TargetBadge b(*layer_, 0, 0, kWhackBadge);
  b.setNumber(4);
  b.actualizaMarcador(1, true);
  EXPECT_EQ(played("mp3/positive1.mp3"), 0);
}

TEST_F(KitPieces, BouncedNumberSettlesThenBreathes) {
  TargetBadge b(*layer_, 0, 0, kWhackBadge);
  b.setNumber(4);
  b.actualizaMarcador(1, true);
  // The bounce starts at double size within the call itself, before any frame has run.
  EXPECT_NEAR(b.number()->xScale, 2, 1e-3);
  eng::engine().advance(1010);
  float settled = b.number()->xScale;
  EXPECT_NEAR(settled, 1, 0.02);
  eng::engine().advance(300);
  // The pulse takes 600 ms to reach 1.1, so 300 ms after settling the number is on its way up.
  EXPECT_GT(b.number()->xScale, 1.0f);  // the pulse has begun
}

// The number's drawn width, with every scale above it.
float drawnWidth(const eng::Text& t) {
  eng::Bounds b = t.contentBounds();
  return b.xMax - b.xMin;
}

// Without numberMaxWidth the number is fitted by its scale: width() stays wider than the disc
// while the drawn width shrinks to numberRoom(). That is why the fit is measured with
// drawnWidth().
TEST_F(KitPieces, ALongNumberFitsTheDiscAtRestAndAfterEveryBounce) {
  TargetBadge b(*layer_, 0, 0, kWhackBadge);
  const float room = b.numberRoom();
  EXPECT_LT(room, 2 * kWhackBadge.discRadius.get());
  b.setNumber(9);
  const float single = drawnWidth(*b.number());
  ASSERT_GT(single, 0);
  EXPECT_LT(single, room);
  b.setNumber(188);
  const float wide = b.number()->width();
  ASSERT_GT(wide, room) << "the case needs a number wider than the disc";
  EXPECT_NEAR(drawnWidth(*b.number()), room, 1);
  // The bounce has to settle at the fitted scale, not at 1, or 188 would spill over the disc.
  // Repeating it, each time from the middle of the pulse, shows that the scale does not creep from
  // one bounce to the next.
  for (int s = 1; s <= 3; ++s) {
    b.actualizaMarcador(s, true);
    eng::engine().advance(1010);  // settled after the bounce
    EXPECT_NEAR(drawnWidth(*b.number()), room, room * 0.03) << "after bounce " << s;
    eng::engine().advance(650);  // at the top of its breathing
    EXPECT_LE(drawnWidth(*b.number()), room * kWhackBadge.pulseTo.get() + 1);
  }
  // A new short number is not narrowed.
  b.setNumber(9);
  b.actualizaMarcador(1, true);
  eng::engine().advance(1010);
  // The scale fitted for 188 must not stay behind: 9 returns to the width it had at first.
  EXPECT_NEAR(drawnWidth(*b.number()), single, single * 0.03);
}

TEST_F(KitPieces, RingPlacesOneSparklePerStepAroundThePoint) {
  eng::seedRandom(11);
  StarBurstValues v = kTrainRing;
  CirculoEstrellas(*layer_, 400, 300, v);
  ASSERT_EQ(layer_->numChildren(), 30u);
  for (int i = 1; i <= 30; ++i) {
    auto& p = layer_->children()[i - 1];
    // Within a quarter of the spread, the emitter's bounds cut to whole numbers.
    EXPECT_NEAR(p->x, 400 + 50 * std::sin(i * 7.2f), 3.51) << i;
    EXPECT_NEAR(p->y, 300 + 50 * std::cos(i * 7.2f), 3.51) << i;
    EXPECT_EQ(p->assetName().rfind("brillo", 0), 0u);
  }
  // Later particles live longer: the last one outlives the first.
  eng::engine().advance(10 + 30 * 1 + 20);
  EXPECT_EQ(layer_->numChildren(), 29u);
  eng::engine().advance(10 + 30 * 30);
  EXPECT_EQ(layer_->numChildren(), 0u);
}

TEST_F(KitPieces, BurstSendsFortySparklesFromOnePoint) {
  StarBurstValues v = kTrainRing;
  // Only the fields set here differ from the ring. The burst takes no notice of count, distance or
  // durationPerIndex: it makes 40 sparkles instead of 30, all around the one point.
  v.form = StarBurstValues::Burst;
  v.radiusRange = 60;
  v.initScale = 0.2f;
  v.endScale = 0.6f;
  v.initAlpha = 0.8f;
  v.durationBase = 1200;
  CirculoEstrellas(*layer_, 200, 200, v);
  ASSERT_EQ(layer_->numChildren(), 40u);
  for (auto& p : layer_->children()) {
    // A quarter of the spread of 60 is 15, already a whole number, so only float rounding is
    // added.
    EXPECT_NEAR(p->x, 200, 15.01);
    EXPECT_NEAR(p->y, 200, 15.01);
  }
  // All sparkles share the 1200 ms life. With 30 ms more per index, as in the ring, the last would
  // live until 2400 ms.
  eng::engine().advance(1250);
  EXPECT_EQ(layer_->numChildren(), 0u);
}

}  // namespace
