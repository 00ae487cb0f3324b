// The kit's pieces: calculation texts and pools, drag and drop, scenery, the
// small pieces, and the game frame's row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "app/game_table.h"
#include "app/globals.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "kit/calc_text.h"
#include "kit/drag.h"
#include "kit/game_frame.h"
#include "kit/fuegos.h"
#include "kit/pieces.h"
#include "kit/scenery.h"

using namespace cm;

namespace {

// Reads "a+b", "a-b" or "axb" back into its value; fails the test on anything else.
int evaluate(const std::string& t) {
  // The search starts at index 1, so at least one character must stand before the operator.
  size_t at = t.find_first_of("+-x", 1);
  // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
  // and the next line leaves by hand before substr and stoi see a bad position.
  EXPECT_NE(at, std::string::npos) << t;
  if (at == std::string::npos) return -1;
  const int a = std::stoi(t.substr(0, at)), b = std::stoi(t.substr(at + 1));
  // stoi accepts leading spaces and zeros and ignores what follows the digits. Rebuilding the text
  // from the two numbers catches these: "07+5" reads as 7 and 5 but comes back as "7+5".
  EXPECT_EQ(t, std::to_string(a) + t[at] + std::to_string(b)) << "no spaces, no signs";
  return t[at] == '+' ? a + b : t[at] == '-' ? a - b : a * b;
}

// ---------------------------------------------------------------- texts

struct TextCase {
  const char* name;
  // Handed the value below; the Calc it returns must come out at that same value.
  std::function<Calc(int)> draw;
  int value;
  double upper;  // the difference's minuend lies in value..upper * value (cut)
};

// googletest finds this by its name and argument type, and uses it to print the parameter in
// failure messages.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name << " of " << c.value; }

// Test names must be unique and made of letters, digits and underscores, hence "1_5" for 1.5 in
// the table. The same draw may appear in several rows as long as the values differ.
std::string caseName(const ::testing::TestParamInfo<TextCase>& i) {
  return std::string(i.param.name) + "_of_" + std::to_string(i.param.value);
}

class CalcTexts : public ::testing::TestWithParam<TextCase> {};

// Many draws: each text reads back to its value and keeps to the draw's bounds.
TEST_P(CalcTexts, EveryTextEvaluatesToItsValueWithinItsBounds) {
  const TextCase& c = GetParam();
  // A fixed seed gives the same 400 draws on each run. The check on both ends of the range relies
  // on that, since it needs the extreme minuends to turn up.
  eng::seedRandom(11);
  std::set<char> ops;
  // minA starts above any minuend these cases allow and maxA below, so the first difference drawn
  // replaces both.
  int minA = 1 << 30, maxA = 0;
  for (int i = 0; i < 400; ++i) {
    Calc k = c.draw(c.value);
    ASSERT_EQ(evaluate(k.text()), c.value) << k.text();
    // The text and the Calc's own arithmetic are checked separately, so a wrong operator in either
    // one shows up.
    ASSERT_EQ(k.value(), c.value);
    ops.insert(k.op);
    if (k.op == '+') {
      EXPECT_GE(k.a, 1) << k.text();
      EXPECT_GE(k.b, 1) << k.text();
    } else if (k.op == '-') {
      EXPECT_GE(k.a, c.value) << k.text();
      // The cast cuts towards zero: for 31 and 1.5 the product is 46.5, so the largest minuend is
      // 46.
      EXPECT_LE(k.a, static_cast<int>(c.upper * c.value)) << k.text();
      // Zero is allowed here, unlike in a sum: when the minuend equals the value, the text is for
      // example "7-0".
      EXPECT_GE(k.b, 0) << k.text();
      minA = std::min(minA, k.a);
      maxA = std::max(maxA, k.a);
    } else {
      EXPECT_GE(k.a, 1);
      // The first factor goes up to half the value, so 12 may give "6x2" but not "12x1". The max
      // keeps a factor of 1 legal for a value of 1, whose half is cut to 0.
      EXPECT_LE(k.a, std::max(1, c.value / 2));
    }
  }
  // Rows that drew no difference left minA and maxA at their starting values, so they are skipped,
  // and so is the value 2.
  if (ops.count('-') && c.value > 2) {
    EXPECT_EQ(minA, c.value);  // both ends of the range are drawn
    EXPECT_EQ(maxA, static_cast<int>(c.upper * c.value));
  }
}

// The sum rows carry an upper of 0: should drawSum ever return a difference, its minuend would
// break the upper bound and fail. The anyOperation rows cover a number with several factors (12),
// a prime (13) and a very small value (2).
const TextCase kTexts[] = {
    {"sum", [](int n) { return drawSum(n); }, 2, 0},
    {"sum", [](int n) { return drawSum(n); }, 7, 0},
    {"sum", [](int n) { return drawSum(n); }, 57, 0},
    {"sumOrDifferenceTo2v", [](int n) { return drawSumOrDifference(n, 2.0); }, 3, 2.0},
    {"sumOrDifferenceTo2v", [](int n) { return drawSumOrDifference(n, 2.0); }, 20, 2.0},
    {"sumOrDifferenceTo1_5v", [](int n) { return drawSumOrDifference(n, 1.5); }, 7, 1.5},
    {"sumOrDifferenceTo1_5v", [](int n) { return drawSumOrDifference(n, 1.5); }, 31, 1.5},
    {"anyOperation", [](int n) { return drawAnyOperation(n, 2.0); }, 12, 2.0},
    {"anyOperation", [](int n) { return drawAnyOperation(n, 2.0); }, 13, 2.0},
    {"anyOperation", [](int n) { return drawAnyOperation(n, 2.0); }, 2, 2.0},
};
// The TEST_P body runs once per row of kTexts; without this line it would not run at all.
INSTANTIATE_TEST_SUITE_P(Kit, CalcTexts, ::testing::ValuesIn(kTexts), caseName);

TEST(CalcText, TheOnlySumForTwoIsOnePlusOne) {
  eng::seedRandom(5);
  // Both terms are at least 1, which leaves 2 a single split.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(textoSuma(2), "1+1");
}

TEST(CalcText, AnyOperationDrawsEveryFormIncludingTheProduct) {
  eng::seedRandom(3);
  std::set<char> ops;
  std::set<std::string> products;
  for (int i = 0; i < 600; ++i) {
    std::string t = operacionAlAzar(6, 2.0);
    // Same operator search as in evaluate, here to collect which forms turn up.
    ops.insert(t[t.find_first_of("+-x", 1)]);
    if (t.find('x') != std::string::npos) products.insert(t);
  }
  // Comparing whole sets fails on a missing form as well as on an unexpected one, so the 600 draws
  // must be enough to bring up each of them.
  EXPECT_EQ(ops, (std::set<char>{'+', '-', 'x'}));
  // The first factor stops at 6 / 2 = 3, which is why "6x1" is not in the set.
  EXPECT_EQ(products, (std::set<std::string>{"1x6", "2x3", "3x2"}));
  // A prime has only 1 x p (f = 1); other factors fall back to a sum or a difference.
  for (int i = 0; i < 200; ++i) {
    std::string t = operacionAlAzar(7, 2.0);
    if (t.find('x') != std::string::npos) {
      EXPECT_EQ(t, "1x7");
    }
  }
  // For 1 the factor's bound 1/2 is cut to 0: the factor stays 1 (no division by zero).
  for (int i = 0; i < 100; ++i) EXPECT_EQ(drawAnyOperation(1, 2.0).value(), 1);
}

TEST(CalcText, PoolsHoldEachNumberOnceInShuffledOrder) {
  eng::seedRandom(9);
  // The train's first pool at nivel 1 (R = 3) and the boats' list at count 1.
  for (auto [first, last] : {std::pair{2, 3 + 5}, std::pair{4, 1 + 7}, std::pair{2, 60}}) {
    // Both ends belong to the pool: 2 to 8 gives seven numbers.
    std::vector<int> p = shuffledPool(first, last);
    // Sorting a copy and comparing it with the plain run first..last finds duplicates, gaps and
    // strays in one check.
    std::vector<int> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> want(static_cast<size_t>(last - first + 1));
    std::iota(want.begin(), want.end(), first);
    EXPECT_EQ(sorted, want);
  }
  // Two pools of 59 numbers have practically no chance of falling in the same order, so equality
  // would mean that nothing is shuffled.
  std::vector<int> a = shuffledPool(2, 60), b = shuffledPool(2, 60);
  EXPECT_NE(a, b);
  // A range whose end lies below its start gives an empty pool.
  EXPECT_TRUE(shuffledPool(5, 4).empty());
}

// ---------------------------------------------------------------- engine-backed pieces

class KitParts : public ::testing::Test {
 protected:
  // Brings up the engine without a renderer for each test. If init fails, the ASSERT keeps the
  // test body from running.
  void SetUp() override {
    eng::setAssetRoot(CM_ASSET_DIR);
    eng::EngineConfig cfg;
    cfg.noRenderer = true;
    ASSERT_TRUE(eng::engine().init(cfg));
    // Some tests change the shared globals (SoundOn, ANCHOt, LEFT); resetting them here keeps
    // those changes out of the next test.
    resetGlobals();
    root = eng::Group::create();
    // played() counts over the whole log, so it has to start empty.
    eng::audio().clearLog();
  }
  void TearDown() override {
    // The fixture lets go of its node tree while the engine is still up, then shuts the engine
    // down.
    root.reset();
    eng::engine().shutdown();
  }
  // Sends one touch event straight into root and returns what the dispatch answers. Each id stands
  // for one finger; tests with a single finger leave it at 1.
  bool touch(eng::TouchPhase p, float x, float y, int id = 1) {
    eng::TouchEvent ev;
    ev.phase = p;
    ev.x = x;
    ev.y = y;
    ev.id = id;
    return eng::engine().touches().dispatch(*root, ev);
  }
  // The position is the centre, so an item at (100, 100) is hit by touches from 70 to 130 on both
  // axes.
  std::shared_ptr<eng::Rect> item(float x, float y) {
    auto r = eng::Rect::create(x, y, 60, 60);
    root->insert(r);
    return r;
  }
  int played(const std::string& name) {
    int n = 0;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test;
    // the bool adds 0 or 1.
    for (const auto& l : eng::audio().playLog()) n += l.rfind("played " + name, 0) == 0;
    return n;
  }
  eng::GroupPtr root;
};

TEST_F(KitParts, DragFollowsTheFingerAndPlacesOnItsTarget) {
  auto it = item(100, 100);
  int placed = 0, missed = 0, target = 0;
  makeDraggable(it, {.drop = dropWithin(400, 100, 90),
                     .click = "mp3/click10.mp3",
                     .onPlace = [&](eng::Node&, int k) { ++placed, target = k; },
                     .onMiss = [&](eng::Node&) { ++missed; }});
  // Far longer than the test, so the tween is still running when the finger moves and must be
  // cancelled by the drag.
  eng::tweenTo(it, {.time = 10000, .props = {{eng::Prop::Scale, 2}}});  // a breathing pulse
  touch(eng::TouchPhase::Began, 110, 95);
  EXPECT_EQ(played("mp3/click10.mp3"), 1);
  touch(eng::TouchPhase::Moved, 210, 95);
  EXPECT_EQ(eng::tweenCount(), 0u) << "moving cancels the item's tweens";
  // The finger took hold 10 right of the centre and 5 above it, and that offset is kept: 210 - 10
  // = 200.
  EXPECT_FLOAT_EQ(it->x, 200);
  // With the focus it keeps following far from where it stands.
  touch(eng::TouchPhase::Moved, 380, 130);
  EXPECT_FLOAT_EQ(it->x, 370);
  EXPECT_FLOAT_EQ(it->y, 135);
  touch(eng::TouchPhase::Ended, 380, 130);
  EXPECT_EQ(placed, 1);
  // dropWithin has a single target and reports it as number 1. The item lies at (370, 135), about
  // 46 from (400, 100) and so within the reach of 90.
  EXPECT_EQ(target, 1);
  EXPECT_EQ(missed, 0);
  EXPECT_FALSE(it->onTouch) << "a placed item stops listening";
  EXPECT_EQ(eng::engine().touches().focus(1), nullptr);
}

TEST_F(KitParts, AMissSendsTheItemHomeAndItCanBeDraggedAgain) {
  auto it = item(100, 100);
  int missed = 0;
  makeDraggable(it, {.drop = dropWithin(400, 100, 90), .onMiss = [&](eng::Node&) { ++missed; }});
  touch(eng::TouchPhase::Began, 100, 100);
  touch(eng::TouchPhase::Moved, 300, 300);
  // A cancelled touch ends the drag as a lift does. At (300, 300) the item is about 224 from the
  // target, well outside 90.
  touch(eng::TouchPhase::Cancelled, 300, 300);
  EXPECT_EQ(missed, 1);
  eng::engine().advance(250);
  // After 250 ms the item is on its way and already close; by 550 ms it must stand exactly at
  // home.
  EXPECT_LT(std::abs(it->x - 100), 60.f);
  eng::engine().advance(300);
  EXPECT_FLOAT_EQ(it->x, 100);
  EXPECT_FLOAT_EQ(it->y, 100);
  EXPECT_TRUE(it->onTouch);
  touch(eng::TouchPhase::Began, 100, 100);
  touch(eng::TouchPhase::Moved, 400, 100);
  touch(eng::TouchPhase::Ended, 400, 100);
  // The second drag ends right on the target, so the count of misses stays at 1.
  EXPECT_EQ(missed, 1);
}

TEST_F(KitParts, ASecondFingerOnAHeldItemChangesNothingAndAFixedHomeHoldsWhenCaughtOnTheWayBack) {
  auto it = item(100, 100);
  int missed = 0;
  makeDraggable(it, {.drop = dropWithin(400, 100, 90),
                     .click = "mp3/click10.mp3",
                     .home = eng::Vec2{100, 100},
                     .onMiss = [&](eng::Node&) { ++missed; }});
  touch(eng::TouchPhase::Began, 100, 100, 1);
  touch(eng::TouchPhase::Moved, 250, 250, 1);
  // A second finger lands on the item where it now is, and lifts far away.
  touch(eng::TouchPhase::Began, 250, 250, 2);
  touch(eng::TouchPhase::Ended, 600, 600, 2);
  // One click means that the second finger did not start a drag of its own, and no miss means that
  // its lift did not end the first one.
  EXPECT_EQ(played("mp3/click10.mp3"), 1);
  EXPECT_EQ(missed, 0);
  touch(eng::TouchPhase::Moved, 260, 250, 1);
  EXPECT_FLOAT_EQ(it->x, 260) << "the first finger still leads";
  touch(eng::TouchPhase::Ended, 260, 250, 1);
  EXPECT_EQ(missed, 1);
  // Caught half-way home and let go again: it still goes all the way home.
  eng::engine().advance(100);
  const float cx = it->x, cy = it->y;
  // Makes sure the item is really caught away from home; otherwise the rest would prove nothing.
  EXPECT_GT(std::hypot(cx - 100, cy - 100), 5.f);
  touch(eng::TouchPhase::Began, cx, cy, 3);
  touch(eng::TouchPhase::Moved, cx + 5, cy, 3);
  touch(eng::TouchPhase::Ended, cx + 5, cy, 3);
  eng::engine().advance(600);
  // Home was given as a fixed point, so the return aims there and not at the spot where the item
  // was caught.
  EXPECT_FLOAT_EQ(it->x, 100);
  EXPECT_FLOAT_EQ(it->y, 100);
}

TEST_F(KitParts, ClickIsSilentWhileSoundIsOff) {
  G().SoundOn = false;
  auto it = item(100, 100);
  makeDraggable(it, {.click = "mp3/click10.mp3"});
  touch(eng::TouchPhase::Began, 100, 100);
  EXPECT_EQ(played("mp3/click10.mp3"), 0);
  // The sound switch is also honoured by the helpers themselves: no channel number, no loaded
  // sound.
  EXPECT_EQ(playEffect("mp3/click10.mp3"), 0);
  EXPECT_EQ(effectSound("mp3/click10.mp3"), nullptr);
}

TEST_F(KitParts, WithoutFocusTheItemStopsFollowingOnceTheFingerLeavesIt) {
  auto it = item(100, 100);
  makeDraggable(it, {.focus = false});
  touch(eng::TouchPhase::Began, 100, 100);
  touch(eng::TouchPhase::Moved, 120, 100);  // still over the item
  EXPECT_FLOAT_EQ(it->x, 120);
  // The item now covers x 90 to 150. Without focus a move is delivered by position, so one at 400
  // finds nothing to move.
  touch(eng::TouchPhase::Moved, 400, 100);  // a jump off the item: nobody hears it
  EXPECT_FLOAT_EQ(it->x, 120);
}

TEST_F(KitParts, PlacingWhileDownAndSeveralTargets) {
  auto it = item(100, 100);
  int target = 0;
  std::vector<eng::Vec2> spots = {{300, 100}, {500, 100}, {700, 100}};
  makeDraggable(it, {.drop = dropOnAny(3, [&](const eng::Node& n, int k) {
                       // Targets are numbered from 1, so the index into spots is k - 1.
                       auto s = spots[static_cast<size_t>(k - 1)];
                       return std::hypot(n.x - s.x, n.y - s.y) < 40;
                     }),
                     .placeWhileDown = true,
                     .onPlace = [&](eng::Node&, int k) { target = k; }});
  touch(eng::TouchPhase::Began, 100, 100);
  // At x 400 the item is 100 from both the first and the second spot, outside the reach of 40.
  touch(eng::TouchPhase::Moved, 400, 100);
  EXPECT_EQ(target, 0);
  // About 14 from the second spot, which places the item during the move itself.
  touch(eng::TouchPhase::Moved, 490, 110);
  EXPECT_EQ(target, 2) << "placed with the finger still down";
  touch(eng::TouchPhase::Moved, 700, 100);
  EXPECT_FLOAT_EQ(it->x, 490) << "a placed item no longer follows";
}

TEST_F(KitParts, PhysicsDragPullsTheBodyByAJointThatGoesAtTheEnd) {
  // Without gravity, the joint alone moves the body.
  eng::PhysicsWorld w({.gravity = {0, 0}});
  auto b = eng::Circle::create(100, 100, 30);
  root->insert(b);
  ASSERT_TRUE(w.addBody(b, {.shape = eng::BodyShape::circle(30)}));
  w.start();
  int ended = 0;
  makePhysicsDraggable(w, b, {.joint = {.maxForce = 20000, .frequency = 1000, .dampingRatio = 1},
                              .clamp = [](eng::Vec2 p) { return eng::Vec2{p.x, std::min(p.y, 300.f)}; },
                              .onEnd = [&](eng::Node&) { ++ended; }});
  touch(eng::TouchPhase::Began, 100, 100);
  EXPECT_EQ(w.jointCount(), 1u);
  touch(eng::TouchPhase::Moved, 400, 600);  // held above y 300
  // The body is pulled there by the simulation, not set in place, so it needs time and the checks
  // below allow a tolerance.
  eng::engine().advance(500);
  EXPECT_NEAR(b->x, 400, 3.f);
  EXPECT_NEAR(b->y, 300, 3.f);
  touch(eng::TouchPhase::Ended, 400, 600);
  EXPECT_EQ(w.jointCount(), 0u);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(eng::engine().touches().focus(1), nullptr);
}

// Two bodies under one lock: while a finger holds one, a second finger on the
// other passes on to what lies below, and so does any touch while the drag is
// not enabled; every touch on an item is seen all the same.
TEST_F(KitParts, PhysicsDragsSharingALockGoOneAtATimeAndOnlyWhileEnabled) {
  eng::PhysicsWorld w({.gravity = {0, 0}});
  // Covers 0..960 by 0..720 and is inserted before the items, so it lies beneath them and receives
  // what they let pass.
  auto below = eng::Rect::create(480, 360, 960, 720);
  int belowTouches = 0;
  below->onTouch = [&](const eng::TouchEvent& e) {
    belowTouches += e.phase == eng::TouchPhase::Began;
    return true;
  };
  root->insert(below);
  // Both drags share this one lock; its held pointer names the item that is currently dragged, or
  // is null.
  auto lock = std::make_shared<DragLock>();
  bool enabled = true;
  int seen = 0, begun = 0;
  std::vector<std::shared_ptr<eng::Circle>> items;
  for (float x : {100.f, 300.f}) {
    auto b = eng::Circle::create(x, 100, 30);
    root->insert(b);
    ASSERT_TRUE(w.addBody(b, {.shape = eng::BodyShape::circle(30)}));
    makePhysicsDraggable(w, b,
                         {.enabled = [&] { return enabled; },
                          .exclusive = lock,
                          .onTouch = [&] { ++seen; },
                          .joint = {.maxForce = 20000, .frequency = 1000, .dampingRatio = 1},
                          .onBegin = [&](eng::Node&) { ++begun; }});
    items.push_back(b);
  }
  w.start();
  touch(eng::TouchPhase::Began, 100, 100, 1);
  EXPECT_EQ(lock->held, items[0].get());
  touch(eng::TouchPhase::Began, 300, 100, 2);
  EXPECT_EQ(begun, 1) << "the other bubble is not taken while one is held";
  EXPECT_EQ(belowTouches, 1) << "the second finger's touch passes on";
  EXPECT_EQ(w.jointCount(), 1u);
  touch(eng::TouchPhase::Ended, 300, 100, 2);
  touch(eng::TouchPhase::Ended, 100, 100, 1);
  EXPECT_EQ(lock->held, nullptr);
  EXPECT_EQ(w.jointCount(), 0u);
  // The drags hold a reference to this flag through their lambda, so the change takes effect at
  // the next touch.
  enabled = false;
  touch(eng::TouchPhase::Began, 300, 100, 3);
  EXPECT_EQ(begun, 1) << "not while the drag is off";
  EXPECT_EQ(belowTouches, 2);
  touch(eng::TouchPhase::Ended, 300, 100, 3);
  enabled = true;
  touch(eng::TouchPhase::Began, 300, 100, 4);
  EXPECT_EQ(begun, 2);
  EXPECT_EQ(lock->held, items[1].get());
  touch(eng::TouchPhase::Ended, 300, 100, 4);
  // Eight events have landed on items by now, but only four belong to drags that were accepted.
  // Reaching 6 therefore requires that refused touches are counted too.
  EXPECT_GE(seen, 6);
}

// The same on the plain drag: one item at a time under a lock, none while off.
TEST_F(KitParts, DragsSharingALockGoOneAtATimeAndOnlyWhileEnabled) {
  auto below = eng::Rect::create(480, 360, 960, 720);
  int belowTouches = 0;
  below->onTouch = [&](const eng::TouchEvent& e) {
    belowTouches += e.phase == eng::TouchPhase::Began;
    return true;
  };
  root->insert(below);
  auto lock = std::make_shared<DragLock>();
  bool enabled = true;
  int begun = 0;
  auto a = item(100, 100), b = item(300, 100);
  for (const auto& it : {a, b})
    makeDraggable(it, {.enabled = [&] { return enabled; }, .exclusive = lock, .onBegin = [&](eng::Node&) { ++begun; }});
  touch(eng::TouchPhase::Began, 100, 100, 1);
  touch(eng::TouchPhase::Began, 300, 100, 2);
  EXPECT_EQ(begun, 1) << "the second item is not taken while the first is held";
  EXPECT_EQ(belowTouches, 1);
  // x 320 is still over the second item, so the move does reach it and has to be ignored there.
  touch(eng::TouchPhase::Moved, 320, 100, 2);
  EXPECT_FLOAT_EQ(b->x, 300) << "nor moved by the other finger";
  touch(eng::TouchPhase::Ended, 320, 100, 2);
  touch(eng::TouchPhase::Ended, 150, 100, 1);
  EXPECT_EQ(lock->held, nullptr) << "a miss frees the lock";
  enabled = false;
  touch(eng::TouchPhase::Began, 300, 100, 3);
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(belowTouches, 2);
  touch(eng::TouchPhase::Ended, 300, 100, 3);
  enabled = true;
  eng::engine().advance(600);
  touch(eng::TouchPhase::Began, 300, 100, 4);
  EXPECT_EQ(begun, 2);
  // With the drag enabled and the lock free again, the item refused twice before can now be taken.
  EXPECT_EQ(lock->held, b.get());
}

TEST_F(KitParts, SpawnTimerRepeatsWithFreshIntervalsUntilStopped) {
  SpawnTimer t;
  std::vector<double> at;
  double next = 100;
  // The interval function is asked anew before each wait and gives 200, 300, 400 and so on, so the
  // calls fall near 200, 500 and 900 ms.
  t.start([&] { return next += 100; }, [&] { at.push_back(eng::engine().now()); });
  eng::engine().advance(1000);
  ASSERT_GE(at.size(), 3u);
  EXPECT_NEAR(at[0], 200, 17);
  EXPECT_NEAR(at[1] - at[0], 300, 17);
  EXPECT_NEAR(at[2] - at[1], 400, 17);
  t.stop();
  size_t n = at.size();
  eng::engine().advance(5000);
  EXPECT_EQ(at.size(), n);
  EXPECT_FALSE(t.running());
}

// The paced timer takes each wait from the call before it, so a call's own
// draws come before the wait's; a negative wait ends it.
TEST_F(KitParts, PacedSpawnTimerWaitsWhatEachCallReturnsAndStopsOnANegativeWait) {
  SpawnTimer t;
  std::vector<double> at;
  const std::vector<double> waits = {300, 500, -1};
  t.startPaced(200, [&] {
    at.push_back(eng::engine().now());
    // The time was pushed just before, so size - 1 is this call's own index. The third call
    // returns -1 and ends the timer, which keeps the index inside waits.
    return waits[at.size() - 1];
  });
  EXPECT_TRUE(t.running());
  eng::engine().advance(3000);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 200, 17);
  EXPECT_NEAR(at[1] - at[0], 300, 17);
  EXPECT_NEAR(at[2] - at[1], 500, 17);
  EXPECT_FALSE(t.running());
  // The call that returned the negative wait counts as well.
  EXPECT_EQ(t.fired(), 3);
}

// Stopped from inside its own call, it does not come again.
TEST_F(KitParts, PacedSpawnTimerStoppedInItsCallEnds) {
  SpawnTimer t;
  int calls = 0;
  t.startPaced(100, [&] {
    ++calls;
    t.stop();
    // A valid wait on purpose: stop() must win over the returned value.
    return 100.0;
  });
  eng::engine().advance(1000);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t.running());
}

TEST_F(KitParts, FireworksRepeatTheGivenNumberOfTimes) {
  auto layer = eng::Group::create();
  root->insert(layer);
  fuegosRepeated(layer, fuegosEmitter(720), 10, 100);
  // Ten bursts 100 ms apart are all out by now, with 40 particles each.
  eng::engine().advance(1000 + 20);
  EXPECT_EQ(fuegosLayer(*layer).numChildren(), 10u * 40u);
  // Time enough for two further bursts, so a repeat that ran on would push the count above 400
  // unless old particles had gone.
  eng::engine().advance(200);
  EXPECT_LE(fuegosLayer(*layer).numChildren(), 10u * 40u);
}

TEST_F(KitParts, ItemLayerIsReplacedByAnEmptyOneInFront) {
  auto a = newItemLayer(*root);
  a->insert(eng::Group::create());
  // Placed in front of the first layer, so the check on the last child shows that the new layer
  // goes to the very front and not into the old one's place.
  root->insert(eng::Group::create());
  auto b = newItemLayer(*root);
  EXPECT_TRUE(a->removed());
  EXPECT_EQ(b->numChildren(), 0u);
  EXPECT_EQ(root->children().back().get(), b.get());
  EXPECT_EQ(b->name, "iconos");
}

TEST_F(KitParts, LiveLineTakesItsPointsEveryFrameUntilRemoved) {
  float tipX = 10;
  auto line = liveLine(*root, [&] { return std::vector<eng::Vec2>{{0, 0}, {tipX, 5}}; }, {0.1f, 0.1f, 0.1f, 0.4f}, 3);
  // The lambda reads tipX by reference; the line must pick up 50 at the next frame although it was
  // made with 10.
  tipX = 50;
  eng::engine().advance(20);
  ASSERT_EQ(line->points().size(), 2u);
  EXPECT_FLOAT_EQ(line->points()[1].x, 50);
  const size_t listeners = eng::listenerCount();
  line->removeSelf();
  // The line's frame listener must be gone once frames have passed after the removal, or each
  // removed line would leave one behind.
  eng::engine().advance(40);
  EXPECT_EQ(eng::listenerCount(), listeners - 1);
}

TEST_F(KitParts, LabelSqueezesToItsWidthAndTheRingTakesItsValues) {
  auto t = label("1234567890+1234567890", 0, 0, {.size = 70, .color = {1, 1, 0, 1}, .maxWidth = 200});
  EXPECT_TRUE(t->embossed);
  EXPECT_EQ(t->font(), "fredoka");
  // The text has to be too wide at its natural size, or the squeeze would go untested. width()
  // does not include the scale, hence the product below.
  ASSERT_GT(t->width(), 200);
  EXPECT_NEAR(t->width() * t->xScale, 200, 0.5f);
  auto s = label("7", 0, 0, {.size = 70, .maxWidth = 200});
  // A short text is left as it is: maxWidth narrows but does not widen.
  EXPECT_FLOAT_EQ(s->xScale, 1);
  auto ring = answerRing(*root, {.x = 480, .y = 630, .radius = 80, .fill = {1, 1, 1, 0.5f}, .strokeWidth = 6});
  EXPECT_FLOAT_EQ(ring->radius, 80);
  EXPECT_FLOAT_EQ(ring->fill.a, 0.5f);
}

// ---------------------------------------------------------------- scenery

TEST_F(KitParts, StretchRulesFollowTheVisibleWidth) {
  Globals& g = G();
  auto r = eng::Rect::create(0, 0, 1000, 10);
  g.ANCHOt = 960;
  stretchToVisible(*r);
  // The visible width of 960 is less than the rectangle's 1000, and the scale stays at 1 instead
  // of shrinking to 0.96.
  EXPECT_FLOAT_EQ(r->xScale, 1);
  g.ANCHOt = 1280;
  stretchToVisible(*r);
  // 1280 / 1000 = 1.28.
  EXPECT_FLOAT_EQ(r->xScale, 1.28f);
  g.LEFT = -160;
  EXPECT_FLOAT_EQ(wideStretch(), 1);
  g.ANCHOt = 1560;
  g.LEFT = -300;
  // 1560 / 1280 = 1.21875, times 1.06 gives about 1.292; at a width of 1280 the factor above was
  // plain 1.
  EXPECT_NEAR(wideStretch(), 1560.0 / 1280 * 1.06, 1e-5);
}

TEST_F(KitParts, ABandScrollsAndWrapsAndADrifterRestartsFromItsStart) {
  // The twin starts at -1279, not -1280, so the two bands overlap by one unit and show no gap.
  auto a = eng::Rect::create(0, 600, 1280, 10), b = eng::Rect::create(-1279, 600, 1280, 10);
  root->insert(a);
  root->insert(b);
  scrollBand(a, b, 1280, 1000);
  eng::engine().advance(500);
  EXPECT_NEAR(a->x, 640, 20);
  EXPECT_NEAR(b->x - a->x, -1279, 0.01);
  eng::engine().advance(600);
  // 1100 ms is one full pass plus a tenth of the next, about x 128.
  EXPECT_LT(a->x, 200) << "jumped back and moving again";

  auto d = item(-200, 70);
  int cycles = 0;
  // The duration is asked for at each crossing: 1000 ms for the first, 2000 ms for the second.
  drift(d, {.toX = 2080, .ms = [&] { return 1000.0 * ++cycles; }});
  eng::engine().advance(1000 + 20);
  EXPECT_LT(d->x, 0) << "back at its start for the second crossing";
  eng::engine().advance(1000);
  // The way from -200 to 2080 is 2280 long; half of the second crossing puts the item near 940.
  EXPECT_NEAR(d->x, -200 + 2280 * 0.5, 50) << "the second crossing takes 2000 ms";

  WrapPair w{a, b};
  // The endless scroll would go on moving both bands while they are stepped by hand.
  eng::cancelAllTweens();
  a->x = 0;
  b->x = 1280;
  w.step(-10, 0);
  EXPECT_FLOAT_EQ(a->x, -10);
  // With the step above this makes 128 steps of -10, a full band width of 1280: the first band
  // leaves on the left and is put back at 1280, and the second arrives at 0.
  for (int i = 0; i < 127; ++i) w.step(-10, 0);
  EXPECT_FLOAT_EQ(a->x, 1280) << "wrapped behind its twin";
  EXPECT_FLOAT_EQ(b->x, 0);
}

// ---------------------------------------------------------------- a game's row

// A game names its scene; its number and band rule come from its row.
class RowGame : public GameScene {
 public:
  // Only the scene's name is given; the test below reads the remaining values that the base class
  // fills in.
  explicit RowGame(std::string scene) : GameScene(GameValues{.scene = std::move(scene)}) {}
  void buildBackdrop(eng::Group&) override {}
  void newTurn() override {}
};

TEST(GameTable, AGameSceneTakesItsNumberAndBandsFromItsRow) {
  EXPECT_EQ(RowGame("parimpar").values().game, 10);
  EXPECT_FALSE(RowGame("parimpar").values().bands);
  EXPECT_EQ(RowGame("barcas").values().game, 9);
  EXPECT_TRUE(RowGame("barcas").values().bands);
  // The number also reaches the wins object, not just the values.
  EXPECT_EQ(RowGame("barcas").wins().game, 9);
  // A name without a row leaves the game number at 0.
  EXPECT_EQ(RowGame("not-a-game").values().game, 0);
}

}  // namespace

// Fifteen bursts of fireworks in flight at once lay several screens of
// blended pixels at full resolution; their own half-resolution layer keeps
// the frame to a fraction of that, with every burst still on screen.
TEST(KitFireworks, FifteenBurstsInFlightLayFewScreensOfPixels) {
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  ASSERT_TRUE(eng::engine().init(cfg));
  if (!eng::engine().renderer()) {
    // GTEST_SKIP returns from the test, so the shutdown has to come first.
    eng::engine().shutdown();
    GTEST_SKIP() << "no renderer";
  }
  resetGlobals();
  // The layer must hang in the engine's own scene tree to be drawn by render().
  auto layer = eng::engine().scenesLayer()->add(eng::Group::create());
  fuegosRepeated(layer, fuegosEmitter(720), 15, 100);
  eng::engine().advance(1500 + 20);
  // The pixel figures mean something only with all 600 particles present, so a wrong count stops
  // the test here.
  ASSERT_EQ(fuegosLayer(*layer).numChildren(), 15u * 40u);
  eng::engine().render(false);
  const eng::FrameStats s = eng::engine().stats();
  // The lower bound keeps the upper one honest: a frame with nothing drawn would also lie below
  // 3.5.
  EXPECT_GT(s.blendedScreens, 1.0) << "the bursts are drawn";
  EXPECT_LT(s.blendedScreens, 3.5);
  layer->removeSelf();
  eng::engine().shutdown();
}
