// The level-complete overlay over a small game scene, on a hand-driven clock.
#include <gtest/gtest.h>

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "engine/render/textures.h"
#include "kit/emitters.h"
#include "scenes/celebration.h"
#include "scenes/intro.h"
#include "tests/support/test_util.h"

using namespace cm;

namespace {

// The game beneath: a full-screen backdrop that counts the touches it gets.
int g_baseTouches = 0;
// Stands in for a running game, so the tests need no real game scene. It is registered as "base",
// and under "menu" in the test that leaves the game.
class BaseGame : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    // Reaches well past the 960-wide content area, so the taps at x = -150 in the modality test
    // still land on it.
    auto sky = eng::Rect::create(480, 300, 1400, 720);
    sky->gradient = eng::Gradient{eng::Color::rgb(0x8fd3ff), eng::Color::rgb(0xe8f7ff)};
    sky->name = "sky";
    sky->onTouch = [](const eng::TouchEvent& e) {
      // Only the beginning of a touch counts, so one tap() adds exactly one.
      if (e.phase == eng::TouchPhase::Began) ++g_baseTouches;
      return true;
    };
    view.insert(sky);
    auto grass = eng::Rect::create(480, 650, 1400, 200);
    grass->setFillColor(0x7c / 255.f, 0xc9 / 255.f, 0x5a / 255.f);
    grass->name = "grass";
    view.insert(grass);
  }
};

// Walks depth first and puts a parent before its children, siblings in child order. Hidden nodes
// are collected too, so callers that care about visibility check it themselves. The pointers own
// nothing and hold only as long as the nodes live.
void collect(const eng::Node& n, const std::function<bool(const eng::Node&)>& pick,
             std::vector<const eng::Node*>& out) {
  if (pick(n)) out.push_back(&n);
  if (auto* g = dynamic_cast<const eng::Group*>(&n))
    for (const auto& c : g->children()) collect(*c, pick, out);
}

// Each test starts the engine, puts the base scene up and notes how many tweens, timers and
// listeners exist. showCelebration() then marks time zero and at() moves the clock relative to it.
// The entering fade takes 300 ms, so a time written as 300 + x means x ms on screen.
class CelebrationTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }

  // With noRenderer true nothing can be drawn. The screenshot tests pass false and get a headless
  // engine that renders. When init fails, the ASSERT makes SetUp fail and GoogleTest skips the
  // test body.
  void start(bool noRenderer) {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = noRenderer;
    cfg.headless = !noRenderer;
    cfg.screenW = screenW_;
    cfg.screenH = screenH_;
    ASSERT_TRUE(eng::engine().init(cfg));
    resetGlobals();
    computeGeometry(screenW_, screenH_);
    // The store has to be in place before the tables are loaded from it. It writes into docs_,
    // which belongs to the fixture object, and GoogleTest makes a new one for each test.
    setStore(std::make_unique<eng::TableStore>(docs_.path()));
    loadSavedTables();
    auto& m = eng::engine().scenes();
    m.registerScene("base", [] { return std::make_unique<BaseGame>(); });
    m.registerScene(CelebrationScene::kName, [] { return std::make_unique<CelebrationScene>(); });
    m.gotoScene("base");
    // Gives the base scene time to come up before the counts below are taken, so that they include
    // what it holds itself.
    eng::engine().advance(50);
    g_baseTouches = 0;
    // Baselines for the leak checks: once the overlay is gone, a count above its baseline belongs
    // to something the overlay left behind.
    tweens0_ = eng::tweenCount();
    timers0_ = eng::timerCount();
    listeners0_ = eng::listenerCount();
    eng::resetLateCallbacks();
    eng::audio().clearLog();
  }
  void TearDown() override { eng::engine().shutdown(); }

  // Shows the overlay the way a game does, with the given effect.
  void showCelebration(int effect) {
    // The effect has to be forced before the overlay is asked for. A failed ASSERT here returns
    // from this helper only, not from the calling test, and leaves shownAt_ at its former value.
    CelebrationScene::forceNextEffect(effect);
    ASSERT_TRUE(eng::engine().scenes().showOverlay(CelebrationScene::kName, true, eng::Effect::Fade, 300));
    shownAt_ = eng::engine().now();
  }
  // Runs the clock to `ms` after the overlay was asked for.
  void at(double ms) { eng::engine().advance(shownAt_ + ms - eng::engine().now()); }

  // The cast relies on kName being registered with CelebrationScene in start(). The scene object
  // can outlast its view, so tests still ask it for world() after view() has become null.
  CelebrationScene* overlay() {
    return static_cast<CelebrationScene*>(eng::engine().scenes().find(CelebrationScene::kName));
  }
  // Null once the leaving fade is over. named() then returns an empty list and one() returns null.
  eng::Group* view() { return overlay() ? overlay()->view() : nullptr; }

  // Results come in tree order, so back() is the node added last among siblings. Take a fresh list
  // after moving the clock if nodes may have been removed.
  std::vector<const eng::Node*> named(const std::string& name) {
    std::vector<const eng::Node*> out;
    if (view()) collect(*view(), [&](const eng::Node& n) { return n.name == name; }, out);
    return out;
  }
  // The first match, or null when there is none, which lets tests use it to check that something
  // is absent.
  const eng::Node* one(const std::string& name) {
    auto v = named(name);
    return v.empty() ? nullptr : v.front();
  }
  // Counts since the last clearLog(). The match is by prefix because the channel follows the name
  // in the log line. Passing the extension keeps similar names apart: "mp3/firework.mp3" does not
  // match a line for "mp3/fireworks.mp3".
  int played(const std::string& sound) {
    int n = 0;
    for (const auto& l : eng::audio().playLog())
      if (l.rfind("played " + sound, 0) == 0) ++n;
    return n;
  }
  // Log lines that do not begin with "played " are left out, so an empty result means that no
  // sound was played.
  std::vector<std::string> playedLines() {
    std::vector<std::string> out;
    for (const auto& l : eng::audio().playLog())
      if (l.rfind("played ", 0) == 0) out.push_back(l);
    return out;
  }
  void tap(float x, float y) {
    eng::engine().touch(eng::TouchPhase::Began, x, y);
    eng::engine().touch(eng::TouchPhase::Ended, x, y);
  }
  // The centre of a node on screen.
  eng::Vec2 centre(const eng::Node* n) {
    auto b = n->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }

  cmtest::TempDir docs_;
  // The fixture passes these to both the engine and computeGeometry(), so a derived fixture must
  // change them before it calls start().
  int screenW_ = 1280, screenH_ = 720;
  // Engine time in ms at which the overlay was last asked for, the zero point of at().
  double shownAt_ = 0;
  size_t tweens0_ = 0, timers0_ = 0, listeners0_ = 0;
};

// ---------------------------------------------------------------- the six effects

struct EffectCase {
  int effect;
  const char* sound;       // the effect's own sound, at its start
  const char* node;        // what it puts on screen
  int minAt1500;           // at least this many of them at 1500 ms
  size_t bodiesAt5000;     // physics bodies, walls included (0: no world)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << "effect " << c.effect << " (" << c.node << ")"; }

class EffectRun : public CelebrationTest, public ::testing::WithParamInterface<EffectCase> {};

// Follows one showing from end to end: entering fade from 0 to 300 ms, effect from 300 to 6300 ms,
// leaving fade until 7300 ms. The probes sit shortly before and after each of these limits, so a
// shift of more than some tens of ms fails the test.
TEST_P(EffectRun, RunsItsCourseAndLeavesNothingBehind) {
  const EffectCase c = GetParam();
  showCelebration(c.effect);
  at(200);
  // This sound is expected once in every effect, so it marks the start whichever effect is being
  // run.
  EXPECT_EQ(played("mp3/mapache.mp3"), 0) << "nothing starts during the entering fade";
  at(330);
  EXPECT_EQ(overlay()->effect(), c.effect);
  EXPECT_EQ(played(c.sound), 1);
  EXPECT_EQ(played("mp3/mapache.mp3"), 1);
  ASSERT_EQ(overlay()->characters().size(), 1u);
  EXPECT_EQ(overlay()->characters().at(1)->current(), "alegria");
  // Kept to compare with the value 70 ms later, which shows that the animation advances and is not
  // just set.
  const double cheered = overlay()->characters().at(1)->trackTime();
  at(400);
  EXPECT_GT(overlay()->characters().at(1)->trackTime(), cheered) << "the animal moves every frame";

  at(1800);  // 1500 ms on screen
  auto shown = named(c.node);
  // named() also returns hidden nodes, so only those that can really be seen count towards the
  // minimum.
  EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](const eng::Node* n) { return n->effectivelyVisible(); }),
            c.minAt1500)
      << c.node;
  ASSERT_NE(one("dimmer"), nullptr);
  EXPECT_FLOAT_EQ(one("dimmer")->alpha, 1.0f);

  // Only the effects with a physics world, 1 and 6, come in here. Their counts include the three
  // walls: 303 is 300 bubbles and 3 walls, 53 is 50 ducks and 3 walls.
  if (c.bodiesAt5000) {
    at(5300);
    ASSERT_NE(overlay()->world(), nullptr);
    EXPECT_EQ(overlay()->world()->bodyCount(), c.bodiesAt5000);
    EXPECT_TRUE(overlay()->world()->running());
    // Cleared 500 ms before the end: only the walls remain, and the clear pop sounds on channel 10.
    at(6100);
    // The clear comes at 300 + 5500 = 5800 ms, so at 6100 ms the pieces have had 300 ms to fade
    // and leave the world.
    EXPECT_EQ(overlay()->world()->bodyCount(), 3u);
    EXPECT_TRUE(named(c.node).empty());
    EXPECT_EQ(played("mp3/pop3.mp3"), 1);
    auto log = eng::audio().playLog();
    // played() ignores the channel, so the whole line is compared here.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l == "played mp3/pop3.mp3 on channel 10"; }));
  } else {
    EXPECT_EQ(overlay()->world(), nullptr);
  }

  at(6250);
  EXPECT_EQ(eng::engine().scenes().overlayName(), CelebrationScene::kName);
  at(6350);  // the close timer has started the leaving fade
  // The name is given up as soon as the leaving fade starts, while the view stays until the fade
  // ends. The two are therefore checked separately.
  EXPECT_EQ(eng::engine().scenes().overlayName(), "");
  EXPECT_FALSE(overlay()->characters().running());
  ASSERT_NE(view(), nullptr) << "still fading out";
  at(7250);
  EXPECT_NE(view(), nullptr);
  at(7350);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(eng::engine().overlayLayer()->numChildren(), 0u);
  EXPECT_EQ(overlay()->world(), nullptr);
  // Compared with the counts from start(), taken before the overlay existed.
  EXPECT_EQ(eng::tweenCount(), tweens0_);
  EXPECT_EQ(eng::timerCount(), timers0_);
  EXPECT_EQ(eng::listenerCount(), listeners0_);
  // Runs well past the end, so that a callback still pending from the overlay would get the chance
  // to fire and be counted.
  at(9000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
  EXPECT_EQ(eng::engine().scenes().currentName(), "base");
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectRun,
                         ::testing::Values(EffectCase{1, "mp3/pops.mp3", "pop", 90, 303},
                                           EffectCase{2, "mp3/balloon_infla.mp3", kParticleName, 20, 0},
                                           EffectCase{3, "mp3/balloon_infla.mp3", kHeartName, 30, 0},
                                           EffectCase{4, "mp3/pompas.mp3", kBubbleName, 30, 0},
                                           EffectCase{5, "mp3/fireworks.mp3", "firework", 6, 0},
                                           EffectCase{6, "mp3/toys1.mp3", "duck", 50, 53}),
                         [](const auto& info) { return "effect" + std::to_string(info.param.effect); });

TEST_F(CelebrationTest, BalloonPartyFiresEachBurstItsNumberOfTimes) {
  showCelebration(2);
  at(300 + 3100);  // every burst timer has run out
  // 10 balloons per burst, twice; 30 sparkle bursts of 12 come and go meanwhile.
  EXPECT_EQ(named(kBalloonName).size(), 20u);
  // Confetti and sparkles share one node name, so the asset name is what tells them apart.
  auto confetti = named(kParticleName);
  int pieces = static_cast<int>(std::count_if(confetti.begin(), confetti.end(), [](const eng::Node* n) {
    return n->assetName().rfind("globos/confeti", 0) == 0;
  }));
  EXPECT_EQ(pieces, 50);
}

TEST_F(CelebrationTest, FireworksFollowTheFingerAndTheTimedOnesStopAtForty) {
  showCelebration(5);
  at(1000);
  // Drops the sound that opened the effect, so the two show sounds counted at 3100 ms are those of
  // 2000 and 2700 ms on screen.
  eng::audio().clearLog();
  const size_t before = named("firework").size();
  eng::engine().touch(eng::TouchPhase::Began, 300, 400);
  auto all = named("firework");
  ASSERT_EQ(all.size(), before + 1);
  // The new firework is the last in tree order, so back() finds it. The node stays in the tree
  // after fading, which is why it can be read again at 1600 ms and is part of the 41 at the end.
  EXPECT_FLOAT_EQ(all.back()->x, 300);
  EXPECT_FLOAT_EQ(all.back()->y, 400);
  EXPECT_EQ(played("mp3/firework.mp3"), 1);
  eng::engine().touch(eng::TouchPhase::Ended, 300, 400);
  EXPECT_EQ(named("firework").size(), before + 1) << "only a touch that begins makes one";
  at(1600);
  EXPECT_FLOAT_EQ(all.back()->alpha, 0.0f) << "a touched firework fades after 300 + 200 ms";
  // The show sound comes again at 2000 and 2700 ms on screen.
  at(3100);
  EXPECT_EQ(played("mp3/fireworks.mp3"), 2);
  // This is 5200 ms on screen, 400 ms after the last timed one was due, so a 41st timed firework
  // would have shown up in the count.
  at(5500);  // 40 timed ones in 4800 ms, plus the touched one
  EXPECT_EQ(named("firework").size(), 41u);
  EXPECT_EQ(g_baseTouches, 0);
}

// Bursts are thrown over the whole visible area: on a wide phone the margins
// beside the content area get their share, on a 4:3 tablet nothing lands
// beyond its edges. The sparkles of the balloon party (radius 15) show where
// the points were drawn; each sixth of the screen's width gets its share.
struct ScreenCase {
  int w, h;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.w << "x" << c.h; }
class BurstSpread : public CelebrationTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // Does not call the base SetUp(), which would start the engine at the default size. The size is
  // set first because start() reads it.
  void SetUp() override {
    screenW_ = GetParam().w;
    screenH_ = GetParam().h;
    start(true);
  }
};

TEST_P(BurstSpread, SparklesFillEverySixthOfTheScreen) {
  showCelebration(2);
  std::vector<float> xs, ys;
  // Takes 31 samples, from 400 to 3400 ms. A sparkle still alive at the next sample is counted
  // again, so xs holds positions seen, not distinct sparkles.
  for (double t = 400; t <= 300 + 3100; t += 100) {
    at(t);
    for (const eng::Node* n : named(kParticleName))
      if (n->assetName().rfind("brillo", 0) == 0) {
        EXPECT_EQ(n->fade, eng::Fade::Bright) << "sparkles keep their colours as they fade";
        xs.push_back(n->x);
        ys.push_back(n->y);
      }
  }
  // Enough positions for the shares below to mean something: with just over 300, each sixth needs
  // more than 25.
  ASSERT_GT(xs.size(), 300u);
  const Globals& g = G();
  int sixth[6] = {};
  for (float x : xs) {
    // The margin of 16 covers the sparkle radius of 15 with one unit to spare.
    EXPECT_GE(x, g.LEFT - 16);
    EXPECT_LE(x, g.RIGHT + 16);
    // A sparkle on or just past RIGHT gives 6 here, one beyond the array, so the clamp counts it
    // in the last sixth.
    const int k = std::clamp(static_cast<int>((x - g.LEFT) / g.ANCHOt * 6), 0, 5);
    ++sixth[k];
  }
  // An even spread would put a sixth of the positions in each part, and half of that is required.
  // With 360 positions the even share is 60 and each part needs more than 30, which leaves room
  // for chance.
  for (int k = 0; k < 6; ++k)
    EXPECT_GT(sixth[k], static_cast<int>(xs.size()) / 12) << "sixth " << k << " of the width";
  for (float y : ys) {
    EXPECT_GE(y, g.TOP - 16);
    EXPECT_LE(y, g.BOTTOM + 16);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, BurstSpread,
                         ::testing::Values(ScreenCase{960, 720}, ScreenCase{1280, 720}, ScreenCase{2340, 1080}));

// ---------------------------------------------------------------- touching bubbles and ducks

struct PourCase {
  int effect;
  const char* node;
  double before, after;  // ms on screen: before the last one's fade-in ends, and after
  const char* popSound;
  float scaleFactor;     // a popped one's scale at the end of its fade
};

void PrintTo(const PourCase& c, std::ostream* os) { *os << "effect " << c.effect << " (" << c.node << ")"; }

class PourTouch : public CelebrationTest, public ::testing::WithParamInterface<PourCase> {};

// Touches the same node twice, first while it is still invisible and later when it has faded in
// and joined the physics world. Only the second touch may pop it.
TEST_P(PourTouch, PopsOnlyAfterItsFadeIn) {
  const PourCase c = GetParam();
  showCelebration(c.effect);
  at(300 + c.before);
  auto all = named(c.node);
  ASSERT_FALSE(all.empty());
  const eng::Node* last = all.back();  // drawn on top of the others, last to come in
  EXPECT_FLOAT_EQ(last->alpha, 0.0f);
  const float scale = last->xScale;
  eng::audio().clearLog();
  eng::Vec2 p = centre(last);
  tap(p.x, p.y);
  // A pop would have changed the scale by now, since the second half of the test expects a popped
  // node to be gone within 400 ms.
  at(300 + c.before + 400);
  EXPECT_FLOAT_EQ(last->xScale, scale) << "not touchable before its fade-in";
  EXPECT_FALSE(overlay()->world()->hasBody(last));

  at(300 + c.after);
  ASSERT_FALSE(last->removed());
  EXPECT_FLOAT_EQ(last->alpha, 1.0f);
  EXPECT_TRUE(overlay()->world()->hasBody(last));
  const size_t bodies = overlay()->world()->bodyCount();
  eng::audio().clearLog();
  // Lets the test see the node go without keeping it alive, as a shared pointer would.
  std::weak_ptr<const eng::Node> weak = last->shared_from_this();
  // Taken again because the node has entered the physics world since the first tap and may have
  // moved.
  p = centre(last);
  eng::engine().touch(eng::TouchPhase::Began, p.x, p.y);
  EXPECT_EQ(played(c.popSound), 0) << "a touch that has not ended pops nothing";
  eng::engine().touch(eng::TouchPhase::Ended, p.x, p.y);
  EXPECT_EQ(played(c.popSound), 1);
  eng::engine().advance(150);
  ASSERT_FALSE(weak.expired());
  // Holds for growing and shrinking alike. With factor 5 the full change is 4 times the scale, so
  // more than 0.8 of it must show after 150 ms. With 0.05 the full change is 0.95, so more than
  // 0.19 must.
  EXPECT_GT(std::abs(last->xScale - scale), std::abs(scale * (c.scaleFactor - 1)) * 0.2f);
  EXPECT_GT(last->alpha, 0.0f);
  EXPECT_LT(last->alpha, 1.0f);
  eng::engine().advance(250);
  // The node may be freed already or only taken out of the tree. Testing expired() first keeps
  // lock() from returning null here.
  EXPECT_TRUE(weak.expired() || weak.lock()->removed()) << "gone once faded";
  // The wall and piece counts must otherwise stand still during these 400 ms. For the bubbles that
  // ends at 5400 ms on screen, just before the general clear at 5500 ms.
  EXPECT_EQ(overlay()->world()->bodyCount(), bodies - 1);
  EXPECT_EQ(g_baseTouches, 0);
}

INSTANTIATE_TEST_SUITE_P(Poured, PourTouch,
                         ::testing::Values(PourCase{1, "pop", 1000, 5000, "mp3/pop2.mp3", 5},
                                           PourCase{6, "duck", 600, 3000, "mp3/toy.mp3", 0.05f}),
                         [](const auto& info) { return std::string(info.param.node); });

// ---------------------------------------------------------------- stars and the unlock

TEST_F(CelebrationTest, AWinThatRaisedNoStarsShowsNoStarDisplay) {
  G().nJuego = 3;
  // With this flag off the pending unlock below is ignored as well: game 4 keeps its -1.
  G().CompletaNivel = false;
  G().DesbloqueoNivel = true;
  G().lastlevelOpen = 4;
  setLevelEntry(3, 2);
  setLevelEntry(4, -1);
  showCelebration(3);
  // Late enough for both displays to have appeared, as the stars start between 1000 and 2000 ms on
  // screen and the unlock at 2000 ms.
  at(300 + 3000);
  EXPECT_EQ(one("stars"), nullptr);
  EXPECT_EQ(one("unlocked"), nullptr);
  EXPECT_EQ(played("mp3/estrellas.mp3"), 0);
  EXPECT_EQ(cmtest::countLogLinesContaining("MuestraCompletaNivel"), 0);
  EXPECT_EQ(levelEntry(4), -1);
  ASSERT_EQ(overlay()->characters().size(), 1u);
}

TEST_F(CelebrationTest, AFirstWinAtEasyShowsOneStarAndCelebratesAllThreePlaces) {
  G().nJuego = 3;
  G().CompletaNivel = true;
  setLevelEntry(3, 1);
  showCelebration(2);
  at(300 + 400);
  const eng::Node* group = one("stars");
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f) << "pops in after 500 ms";
  EXPECT_FLOAT_EQ(group->x, G().RIGHT - 150);
  EXPECT_FLOAT_EQ(group->y, 150);
  EXPECT_EQ(one("level")->assetName(), "levels/level3.png");
  EXPECT_EQ(cmtest::countLogLinesContaining("MuestraCompletaNivel"), 1);

  // Star k starts at 500 + 500 k: a sound and 12 sparkles at its place, earned or not.
  std::vector<float> sparkleX;
  for (int k = 1; k <= 3; ++k) {
    // Brackets each start: star 1 is due at 1300 ms, so the probes are at 1260 and 1320 ms.
    at(300 + 500 + 500.0 * k - 40);
    EXPECT_EQ(played("mp3/estrellas.mp3"), k - 1);
    // The sparkles are appended to the view itself, so those from this index on are the new ones.
    // That holds only while nothing else is added to or removed from the view directly in these 60
    // ms.
    const size_t before = view()->numChildren();
    at(300 + 500 + 500.0 * k + 20);
    EXPECT_EQ(played("mp3/estrellas.mp3"), k);
    EXPECT_EQ(view()->numChildren(), before + 12) << "star " << k;
    float sum = 0;
    // The mean of the twelve positions stands for the place of the star, since the sparkles lie
    // around it. The three means must then rise from left to right.
    for (size_t i = before; i < view()->numChildren(); ++i) sum += view()->children()[i]->x;
    sparkleX.push_back(sum / 12);
  }
  EXPECT_LT(sparkleX[0], sparkleX[1]);
  EXPECT_LT(sparkleX[1], sparkleX[2]);
  at(300 + 2600);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_FLOAT_EQ(group->xScale, 1.5f);
  EXPECT_TRUE(one("star1")->isVisible);
  EXPECT_FLOAT_EQ(one("star1")->alpha, 1.0f);
  EXPECT_FLOAT_EQ(one("star1")->xScale, 1.0f);
  EXPECT_FALSE(one("star2")->isVisible);
  EXPECT_FALSE(one("star3")->isVisible);
  EXPECT_EQ(one("unlocked"), nullptr);
}

TEST_F(CelebrationTest, AnUnlockOfAGameThatIsAlreadyOpenShowsAndSavesNothing) {
  G().nJuego = 3;
  G().CompletaNivel = true;
  G().DesbloqueoNivel = true;
  G().lastlevelOpen = 4;
  setLevelEntry(3, 2);
  // Checks the precondition: 0 means open without a star, as opposed to -1 for locked.
  ASSERT_EQ(levelEntry(4), 0);
  const auto file = docs_.path() / "TablaLEADER.json";
  // With the file out of the way, any save during the celebration would create it again and be
  // noticed.
  std::filesystem::remove(file);
  showCelebration(4);
  at(300 + 3500);
  EXPECT_TRUE(one("star2")->isVisible);
  EXPECT_FALSE(one("star3")->isVisible);
  EXPECT_EQ(one("unlocked"), nullptr);
  EXPECT_EQ(one("unlock"), nullptr);
  EXPECT_EQ(played("mp3/estrellas2.mp3"), 0);
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing saved";
  EXPECT_EQ(levelEntry(4), 0);
}

TEST_F(CelebrationTest, AnUnlockOfALockedGameOpensItForGoodAndShowsIt) {
  // Locks every game from 5 to 15, so that game 4 is the last open one and 5 is the one to be
  // unlocked.
  for (int k = 5; k <= 15; ++k) setLevelEntry(k, -1);
  setLevelEntry(4, 1);
  saveProgress();
  ASSERT_EQ(computeLastLevelOpen(), 4);
  G().nJuego = 4;
  G().CompletaNivel = true;
  G().DesbloqueoNivel = true;
  G().lastlevelOpen = 5;
  showCelebration(1);
  // Probes on both sides of 2000 ms on screen, when the unlock takes place. The saved entry must
  // change at that moment, not earlier.
  at(300 + 1980);
  EXPECT_EQ(one("unlocked"), nullptr);
  EXPECT_EQ(levelEntry(5), -1);
  at(300 + 2050);
  const eng::Node* pic = one("unlocked");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->assetName(), "levels/level5.png");
  EXPECT_EQ(levelEntry(5), 0);
  EXPECT_EQ(played("mp3/estrellas2.mp3"), 1);
  EXPECT_EQ(cmtest::countLogLinesContaining("desbloqueado 5"), 1);
  // By 2600 ms after the unlock its animations have ended, so final values can be compared
  // exactly.
  at(300 + 2000 + 2600);
  EXPECT_FLOAT_EQ(pic->xScale, 2.0f);
  EXPECT_FLOAT_EQ(pic->rotation, 0.0f);
  EXPECT_FLOAT_EQ(pic->alpha, 1.0f);
  EXPECT_FLOAT_EQ(pic->x, G().ANCHO / 2);
  const eng::Node* badge = one("unlock");
  ASSERT_NE(badge, nullptr);
  EXPECT_FLOAT_EQ(badge->alpha, 1.0f);
  EXPECT_FLOAT_EQ(badge->x, G().ANCHO / 2 + 130);
  EXPECT_FLOAT_EQ(badge->y, G().ALTO / 2 + 30);
  // Saved: a fresh start of the app finds the game open, and the main menu opens it.
  loadProgress();
  EXPECT_EQ(levelEntry(5), 0);
  EXPECT_EQ(computeLastLevelOpen(), 5);
}

// ---------------------------------------------------------------- sound off, modality, leaving

TEST_F(CelebrationTest, WithSoundOffOnlyTheParticlePopsSound) {
  G().SoundOn = false;
  G().CompletaNivel = true;
  G().nJuego = 2;
  setLevelEntry(2, 3);
  showCelebration(1);
  at(300 + 5000);
  auto pops = named("pop");
  ASSERT_FALSE(pops.empty());
  auto p = centre(pops.back());
  tap(p.x, p.y);
  at(300 + 6000);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(playedLines().empty()) << playedLines().front();
  // Past the end of the leaving fade at 7300 ms, so the second showing starts with the first one
  // gone.
  at(8000);

  // Balloons pop with their sound whatever the setting.
  showCelebration(2);
  at(300 + 1200);
  auto balloons = named(kBalloonName);
  ASSERT_FALSE(balloons.empty());
  auto b = balloons.back();
  p = centre(b);
  tap(p.x, p.y);
  auto lines = playedLines();
  // The log has not been cleared since the start, so this single line covers both showings.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("played mp3/balloon_explota.mp3", 0), 0u) << lines[0];
}

TEST_F(CelebrationTest, TheGameBeneathGetsNoTouchWhileTheOverlayIsUpAndEveryTouchOnceItFades) {
  // One effect without a physics world and one with it.
  for (int effect : {2, 6}) {
    g_baseTouches = 0;
    showCelebration(effect);
    for (double t : {100.0, 1000.0, 3000.0, 6200.0}) {
      at(t);
      tap(20, 20);
      tap(900, 700);
      tap(-150, 360);
    }
    EXPECT_EQ(g_baseTouches, 0) << "effect " << effect;
    // Its fade out runs from 6300 to 7300 ms: the game answers from its start.
    at(6320);
    tap(20, 20);
    at(6800);
    tap(700, 300);
    at(7250);
    tap(-150, 360);
    EXPECT_EQ(g_baseTouches, 3) << "effect " << effect;
    // The view is gone by now. The tap must still count once, not twice or not at all.
    at(7400);
    tap(20, 20);
    EXPECT_EQ(g_baseTouches, 4) << "the game is touchable again";
  }
}

TEST_F(CelebrationTest, LeavingTheGameWhileItIsUpEndsEverythingOfIt) {
  showCelebration(1);
  at(300 + 2000);
  eng::engine().scenes().gotoScene("base2");  // not registered: nothing changes
  eng::engine().scenes().registerScene("menu", [] { return std::make_unique<BaseGame>(); });
  eng::engine().scenes().gotoScene("menu");
  eng::engine().advance(50);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(overlay()->world(), nullptr);
  EXPECT_EQ(eng::timerCount(), timers0_);
  // Longer than the whole showing would have lasted, so a timer that survived the scene change
  // would fire within it.
  eng::engine().advance(8000);
  EXPECT_EQ(eng::lateCallbacks(), 0);
}

// ---------------------------------------------------------------- screenshots

class CelebrationShots : public CelebrationTest {
 protected:
  void SetUp() override { start(false); }
  // Creating a folder that already exists is no error, so each test can call this freely, and a
  // later run writes to the same paths.
  std::string shot(const std::string& name) {
    auto dir = std::filesystem::path(CM_BINARY_DIR) / "celebration-shots";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
  }
};

TEST_F(CelebrationShots, EveryEffectAt1500AndTheUnlock) {
  for (int effect = 1; effect <= 6; ++effect) {
    showCelebration(effect);
    at(300 + 1500);
    // The quad count and the saved picture come from a rendered frame, so one has to be drawn
    // first.
    eng::engine().render(false);
    EXPECT_GT(eng::engine().stats().quads, 20) << "effect " << effect;
    EXPECT_TRUE(eng::engine().saveShot(shot("effect" + std::to_string(effect))));
    // Past 7300 ms, so each overlay is gone before the next one is asked for.
    at(7500);
  }
  setLevelEntry(5, -1);
  // Set only after the loop, so the six effect pictures are taken without this win and unlock.
  G().nJuego = 4;
  G().CompletaNivel = true;
  G().DesbloqueoNivel = true;
  G().lastlevelOpen = 5;
  setLevelEntry(4, 2);
  showCelebration(3);
  at(300 + 3200);
  EXPECT_NE(one("unlocked"), nullptr);
  EXPECT_TRUE(eng::engine().saveShot(shot("stars-unlock")));
}

TEST_F(CelebrationShots, ClearedBubblesSwellSharpThenInTheSoftLayer) {
  showCelebration(1);
  const double clear = 300 + CelebrationScene::kClearMs;
  at(clear - 20);
  const size_t bubbles = named("pop").size();
  ASSERT_GT(bubbles, 100u);
  // The first bubble in tree order has long finished coming in, so its scale serves as the resting
  // size of them all.
  const float rest = named("pop").front()->xScale;
  at(clear + 10);  // the first part of the swell, drawn sharp
  auto sharp = named("pop");
  // The same number as before the clear: bubbles swell first and are removed only afterwards.
  ASSERT_EQ(sharp.size(), bubbles);
  for (const eng::Node* n : sharp) {
    EXPECT_EQ(n->parent()->name, "effects");
    EXPECT_GT(n->xScale, rest);
    // Up to twice the resting size they stay in the sharp layer. The small addition allows for
    // float rounding.
    EXPECT_LE(n->xScale, 2 * rest + 1e-4f);
  }
  EXPECT_TRUE(eng::engine().saveShot(shot("bubbles-clear-10ms")));
  at(clear + 100);  // past twice their size: soft, still swelling and fading
  auto soft = named("pop");
  ASSERT_EQ(soft.size(), bubbles);
  for (const eng::Node* n : soft) {
    // Beyond twice their size they have been moved to another parent group. Its resolution below 1
    // is what makes them soft.
    ASSERT_EQ(n->parent()->name, "swell");
    EXPECT_LT(static_cast<const eng::Group*>(n->parent())->resolution, 1.f);
    EXPECT_NEAR(n->xScale, rest * 4.5f, rest * 0.4f);
    EXPECT_GT(n->alpha, 0.3f);
    EXPECT_LT(n->alpha, 0.7f);
  }
  EXPECT_TRUE(eng::engine().saveShot(shot("bubbles-clear-100ms")));
  at(clear + 160);
  EXPECT_TRUE(eng::engine().saveShot(shot("bubbles-clear-160ms")));
  at(clear + 220);
  EXPECT_TRUE(named("pop").empty());
}

// The effects that draw from a page no scene keeps (the balloons' and the
// fireworks') have it decoded during the entering fade, so that their first
// frame decodes nothing, and loaded by that first frame, not by one of the
// fade's (a large page's upload took a fade frame over the budget).
TEST_F(CelebrationShots, AnEffectsPageIsDecodedDuringTheEnteringFadeAndLoadedWhenTheEffectStarts) {
  for (const auto& [effect, page] : {std::pair{2, "/globos-0.png"}, std::pair{5, "/fireworks-0.png"}}) {
    SCOPED_TRACE(effect);
    // The page is copied by an init-capture because a C++17 lambda cannot capture a structured
    // binding by name.
    auto resident = [page = std::string(page)] {
      for (const auto& r : eng::engine().textures()->residents())
        if (r.key.find(page) != std::string::npos) return true;
      return false;
    };
    // The test proves nothing if the page is already loaded, so this is checked before each
    // showing.
    ASSERT_FALSE(resident());
    showCelebration(effect);
    // Frames of the fade's start, the clock held: time for the decoding
    // workers, and for every other page asked for to be loaded.
    for (int i = 0; i < 300; ++i) {
      // Renders without advancing the engine, so the fade stays at its start while at least 300 ms
      // of real time pass for the workers.
      eng::engine().render(false);
      SDL_Delay(1);
    }
    EXPECT_FALSE(resident()) << "not loaded by a frame of the fade";
    // Exactly one: the page is ready in memory but is held back from loading until the effect
    // draws.
    EXPECT_EQ(eng::engine().textures()->pagesDecodingAhead(), 1u) << "the effect's page, decoded and waiting";
    at(300 + 1500);
    EXPECT_EQ(overlay()->effect(), effect);
    eng::engine().render(false);
    EXPECT_TRUE(resident()) << "loaded once the effect draws";
    EXPECT_EQ(eng::engine().textures()->pagesDecodingAhead(), 0u);
    at(7500);
    eng::engine().render(false);
  }
}

}  // namespace
