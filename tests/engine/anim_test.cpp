/*
 * Checks the easing formulas as plain functions, then drives tweens, timers and frame listeners
 * through a simulated clock and compares node properties, callback order and live counts.
 * Scheduler state is global, so the fixture resets it around each scheduled test, and time moves
 * only when a test calls tick, directly or through ticks and advanceTo. Callbacks capture test
 * locals by reference, which works because they run inside a tick while the test body is still
 * active. The expected values depend on test times falling on multiples of one sixtieth of a
 * second, where 500 ms is tick 30 and 1000 ms is tick 60.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/anim/timer.h"
#include "engine/anim/tween.h"
#include "engine/core/owner.h"
#include "engine/display/node.h"

using namespace eng;

namespace {

// ---------------------------------------------------------------- easing

struct EaseCase {
  Ease e;
  double t;  // on a unit curve: d = 1, b = 0, c = 1
  double expected;
};

// Expected values worked out by hand from the closed forms.
const EaseCase kEaseCases[] = {
    {Ease::Linear, 0.25, 0.25},
    {Ease::InQuad, 0.5, 0.25},
    {Ease::OutQuad, 0.5, 0.75},
    {Ease::InOutQuad, 0.25, 0.125},
    {Ease::InOutQuad, 0.75, 0.875},
    {Ease::InExpo, 0.5, 0.03125},          // 2^(10(t-1))
    {Ease::OutExpo, 0.5, 0.96875},         // 1 - 2^(-10t)
    {Ease::InOutExpo, 0.25, 0.015625},
    {Ease::InOutExpo, 0.75, 0.984375},
    {Ease::InElastic, 0.5, -0.015625},     // -2^-5 sin(pi/6)
    {Ease::OutElastic, 0.5, 1.015625},     // 1 + 2^-5 sin(5pi/6)
    {Ease::InOutElastic, 0.25, 0.0119694444},  // -0.5 * 2^-5 * sin(230 deg)
    {Ease::InOutElastic, 0.75, 0.9880305556},
    {Ease::OutBounce, 0.25, 0.47265625},   // first arc: 7.5625 t^2
    {Ease::OutBounce, 0.5, 0.765625},      // second arc
    {Ease::OutBounce, 0.8, 0.94},          // third arc
    {Ease::OutBounce, 0.95, 0.98453125},   // last arc
    {Ease::InBounce, 0.5, 0.234375},       // 1 - outBounce(0.5)
    {Ease::InBounce, 0.75, 0.52734375},
    {Ease::InOutBounce, 0.25, 0.1171875},
    {Ease::InOutBounce, 0.75, 0.8828125},
    {Ease::InBack, 0.5, -0.0876975},       // t^2 ((s+1)t - s), s = 1.70158
    {Ease::OutBack, 0.5, 1.0876975},
    {Ease::InOutBack, 0.25, -0.09968184375},
    {Ease::InOutBack, 0.75, 1.09968184375},
    {Ease::ContinuousLoop, 0.125, 0.1464466094},  // (1 - cos(pi/4)) / 2
    {Ease::ContinuousLoop, 0.25, 0.5},
    {Ease::ContinuousLoop, 0.5, 1.0},
    {Ease::ContinuousLoop, 0.75, 0.5},
};

// Kept by hand: the tests that loop over this list do not notice a curve missing from it, so a new
// Ease value has to be added here as well.
const Ease kAllEases[] = {Ease::Linear,     Ease::InQuad,       Ease::OutQuad,   Ease::InOutQuad,
                          Ease::InExpo,     Ease::OutExpo,      Ease::InOutExpo, Ease::InElastic,
                          Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce,
                          Ease::InOutBounce, Ease::InBack,      Ease::OutBack,   Ease::InOutBack,
                          Ease::ContinuousLoop};

// The tolerance of 1e-9 leaves room for table entries rounded to ten decimals, such as
// 0.0119694444.
TEST(Easing, UnitCurvesMatchTheirFormulas) {
  for (const auto& c : kEaseCases)
    EXPECT_NEAR(ease(c.e, c.t, 1, 0, 1), c.expected, 1e-9) << "ease " << int(c.e) << " at t=" << c.t;
}

// Endpoints are compared without a tolerance, so a curve may not merely come close to b or b + c.
// Here b + c is 10 - 40 = -30, except for ContinuousLoop, whose end is its start, 10.
TEST(Easing, EveryCurveStartsAndEndsExactly) {
  for (Ease e : kAllEases) {
    EXPECT_DOUBLE_EQ(ease(e, 0, 400, 10, -40), 10) << int(e);
    EXPECT_DOUBLE_EQ(ease(e, 400, 400, 10, -40), e == Ease::ContinuousLoop ? 10 : -30) << int(e);
  }
}

TEST(Easing, DurationStartAndChangeScaleTheUnitCurve) {
  // f(t, d, b, c) = b + c * f(t/d, 1, 0, 1): catches a curve that ignores d, b or c
  // (the elastic period and the bounce arcs are fractions of d).
  for (Ease e : kAllEases)
    for (double u : {0.1, 0.3, 0.45, 0.6, 0.9})
      EXPECT_NEAR(ease(e, u * 250, 250, 7, -3), 7 - 3 * ease(e, u, 1, 0, 1), 1e-9) << int(e) << " u=" << u;
}

TEST(Easing, TimeOutsideTheDurationIsClamped) {
  EXPECT_DOUBLE_EQ(ease(Ease::OutBack, -50, 100, 0, 1), 0);
  EXPECT_DOUBLE_EQ(ease(Ease::OutBack, 150, 100, 0, 1), 1);
  EXPECT_DOUBLE_EQ(ease(Ease::InQuad, 5, 0, 2, 3), 5);  // no duration: the end at once
  // A loop ends where it began, so with no duration it gives b = 2, whereas InQuad above gives b +
  // c = 5.
  EXPECT_DOUBLE_EQ(ease(Ease::ContinuousLoop, 5, 0, 2, 3), 2);
}

// ---------------------------------------------------------------- scheduler fixture

class Anim : public ::testing::Test {
 protected:
  // Owner flags and the late-callback count outlive a single test, so both are put back here; one
  // test below leaves "whack" marked as not alive.
  void SetUp() override {
    resetScheduler();
    resetLateCallbacks();
    for (const char* o : {"tren4", "whack", "menu"}) setOwnerAlive(o, true);
  }
  // By now the test body has returned and its locals are gone, so callbacks still registered must
  // be dropped without another tick; they hold references to those locals.
  void TearDown() override {
    resetScheduler();
    for (const char* o : {"tren4", "whack", "menu"}) setOwnerAlive(o, true);
  }
  // Fixed 60 ticks per second, as the engine runs them.
  void ticks(int n) {
    // tick takes absolute time, not a step. Multiplying a whole index avoids the rounding drift of
    // adding kTickMs repeatedly, and the pre-increment makes the first tick land at kTickMs rather
    // than at 0.
    for (int i = 0; i < n; ++i) tick(++tickIndex_ * kTickMs);
  }
  // Ticks until the scheduler's time reaches ms.
  void advanceTo(double ms) {
    while (now() < ms - 1e-9) ticks(1);
  }
  // Test nodes hang under this root because a tween whose node leaves the tree ends without
  // onComplete.
  GroupPtr root = Group::create();
  NodePtr child() { return root->add(Group::create()); }
  // Must be zeroed together with any resetScheduler call in the middle of a test, since the
  // scheduler's clock restarts from zero and this index does not follow it.
  int tickIndex_ = 0;
};

// Builds a spec with a single property target; delay, iterations, tag, delta and callbacks keep
// their defaults unless the test sets them afterwards.
TweenSpec to(Prop p, float v, double time, Ease e = Ease::Linear) {
  TweenSpec s;
  s.time = time;
  s.ease = e;
  s.props = {{p, v}};
  return s;
}

// ---------------------------------------------------------------- tweens

TEST_F(Anim, TweenToReachesItsTargetExactlyAndCompletesOnce) {
  auto n = child();
  int done = 0;
  auto s = to(Prop::X, 100, 1000);
  s.onComplete = [&] { ++done; };
  auto h = tweenTo(n, s);
  advanceTo(500);
  EXPECT_NEAR(n->x, 50, 1e-3);
  EXPECT_TRUE(tweenActive(h));
  ticks(29);  // 983 ms
  EXPECT_EQ(done, 0);
  EXPECT_LT(n->x, 100);
  ticks(1);  // 1000 ms
  EXPECT_EQ(done, 1);
  EXPECT_EQ(n->x, 100.f);
  EXPECT_FALSE(tweenActive(h));
  EXPECT_EQ(tweenCount(), 0u);
  // Further ticks after the end would show up as a second completion if the finished tween were
  // still being run.
  ticks(10);
  EXPECT_EQ(done, 1);
}

TEST_F(Anim, DelayedTweenReadsItsStartWhenTheDelayEnds) {
  auto n = child();
  std::vector<std::string> seen;
  auto s = to(Prop::X, 100, 500);
  s.delay = 500;
  s.onStart = [&] { seen.push_back("start x=" + std::to_string(int(n->x))); };
  s.onComplete = [&] { seen.push_back("complete x=" + std::to_string(int(n->x))); };
  tweenTo(n, s);
  advanceTo(250);
  EXPECT_TRUE(seen.empty());
  n->x = 20;  // moved during the delay: the tween starts from here
  // Stops at tick 29, 483.33 ms, the last tick before the 500 ms delay is over.
  advanceTo(483);
  EXPECT_TRUE(seen.empty());
  ticks(1);  // 500 ms
  EXPECT_EQ(seen, std::vector<std::string>{"start x=20"});
  advanceTo(750);
  // Halfway through the 500 ms run that follows the delay: 20 + (100 - 20) * 0.5 = 60. A start
  // value read when the tween was created would give 50.
  EXPECT_NEAR(n->x, 60, 1e-3);
  advanceTo(1000);
  EXPECT_EQ(seen, (std::vector<std::string>{"start x=20", "complete x=100"}));
}

TEST_F(Anim, TweenFromShowsTheGivenValuesAtOnceAndReturns) {
  auto n = child();
  n->alpha = 0.8f;
  n->xScale = 1;
  TweenSpec s;
  s.time = 400;
  s.delay = 200;
  s.props = {{Prop::Alpha, 0.f}, {Prop::XScale, 2.f}};
  tweenFrom(n, s);
  EXPECT_EQ(n->alpha, 0.f);  // before any tick, and held through the delay
  EXPECT_EQ(n->xScale, 2.f);
  advanceTo(150);
  EXPECT_EQ(n->alpha, 0.f);
  advanceTo(400);
  // 200 ms of the 400 ms run have passed since the delay ended, so alpha is halfway from 0 to 0.8
  // and xScale halfway from 2 to 1.
  EXPECT_NEAR(n->alpha, 0.4, 1e-5);
  EXPECT_NEAR(n->xScale, 1.5, 1e-5);
  advanceTo(600);
  EXPECT_EQ(n->alpha, 0.8f);
  EXPECT_EQ(n->xScale, 1.f);
}

TEST_F(Anim, DeltaPropsAreRelativeToCurrentValues) {
  struct Case {
    bool from;
    // With y at 10 and a delta of 5, tweenTo runs from 10 to 15, while tweenFrom jumps to 15 and
    // runs back to 10.
    float startSeen, end;
  } cases[] = {{false, 10, 15}, {true, 15, 10}};
  for (const auto& c : cases) {
    auto n = child();
    n->y = 10;
    auto s = to(Prop::Y, 5, 100);
    s.delta = true;
    float first = -1;
    s.onStart = [&] { first = n->y; };
    c.from ? tweenFrom(n, s) : tweenTo(n, s);
    // The clock carries on from one case to the next, so the wait is measured from now(), not from
    // zero.
    advanceTo(now() + 200);
    EXPECT_EQ(first, c.startSeen) << "from=" << c.from;
    EXPECT_EQ(n->y, c.end) << "from=" << c.from;
  }
}

TEST_F(Anim, IterationsReplayFromTheStartValues) {
  auto n = child();
  int done = 0, starts = 0;
  auto s = to(Prop::X, 30, 300);
  s.iterations = 3;
  s.onStart = [&] { ++starts; };
  s.onComplete = [&] { ++done; };
  tweenTo(n, s);
  advanceTo(150);
  EXPECT_NEAR(n->x, 15, 1e-3);
  advanceTo(450);  // halfway through the second iteration: back on the same path
  EXPECT_NEAR(n->x, 15, 1e-3);
  advanceTo(750);
  EXPECT_NEAR(n->x, 15, 1e-3);
  EXPECT_EQ(done, 0);
  advanceTo(900);
  EXPECT_EQ(done, 1);
  // onStart belongs to the whole run, not to each iteration, just as onComplete waits for the
  // third one to end.
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(n->x, 30.f);
}

TEST_F(Anim, FinalValuesAreSetBeforeOnCompleteEvenForOvershootingCurves) {
  for (Ease e : {Ease::OutElastic, Ease::OutBack, Ease::OutBounce, Ease::InExpo}) {
    auto n = child();
    float seen = -1;
    // The length is about 1005.56 ms, between the ticks at 1000 and 1016.67 after the start, so no
    // tick samples the curve exactly at its end. An exact 90 inside the callback therefore
    // requires the target to be set before onComplete runs.
    auto s = to(Prop::Rotation, 90, 1000 + kTickMs / 3, e);  // last tick falls past the end
    s.onComplete = [&] { seen = n->rotation; };
    tweenTo(n, s);
    advanceTo(now() + 1100);
    EXPECT_EQ(seen, 90.f) << int(e);
  }
}

TEST_F(Anim, ContinuousLoopPulsesForEverAndReturnsToStart) {
  auto n = child();
  bool completed = false;
  auto s = to(Prop::XScale, 1.1f, 600, Ease::ContinuousLoop);
  s.iterations = 0;
  s.onComplete = [&] { completed = true; };
  auto h = tweenTo(n, s);
  for (int cycle = 1; cycle <= 50; ++cycle) {
    // The curve peaks at half its period: 300 ms into each 600 ms cycle the scale is 1.1, and at
    // the full cycle it is 1 again. Checking 50 cycles, 30 seconds in all, would reveal error that
    // builds up from one repeat to the next.
    advanceTo(cycle * 600 - 300);
    EXPECT_NEAR(n->xScale, 1.1, 1e-5) << cycle;
    advanceTo(cycle * 600);
    EXPECT_NEAR(n->xScale, 1.0, 1e-5) << cycle;
  }
  EXPECT_TRUE(tweenActive(h));
  EXPECT_FALSE(completed);

  // With a count, it ends where it began.
  auto m = child();
  auto s2 = to(Prop::Y, 50, 500, Ease::ContinuousLoop);
  s2.iterations = 2;
  float atEnd = -1;
  s2.onComplete = [&] { atEnd = m->y; };
  tweenTo(m, s2);
  advanceTo(now() + 1000);
  // m starts with y at 0, so after two whole loops the callback sees 0 and not the target of 50.
  EXPECT_EQ(atEnd, 0.f);
}

TEST_F(Anim, ZeroDurationJumpsToTheEndAtTheNextTick) {
  auto n = child();
  int done = 0;
  auto s = to(Prop::X, 42, 0);
  s.iterations = 0;  // even "for ever" cannot outlast a zero-length tween
  s.onComplete = [&] { ++done; };
  tweenTo(n, s);
  ticks(1);
  EXPECT_EQ(n->x, 42.f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tweenCount(), 0u);
}

TEST_F(Anim, CancellingFromInsideCallbacks) {
  auto a = child(), b = child(), c = child();
  bool bDone = false, cDone = false;
  // Declared before the callback that captures it and filled in further down; this works because
  // a's completion comes in a later tick, after hb has been assigned.
  TweenHandle hb;
  auto sa = to(Prop::X, 10, 100);
  sa.onComplete = [&] { cancel(hb); };
  tweenTo(a, sa);
  auto sb = to(Prop::X, 10, 200);
  sb.onComplete = [&] { bDone = true; };
  hb = tweenTo(b, sb);
  // A tween cancelling itself from onStart changes nothing and never completes.
  TweenHandle hc;
  auto sc = to(Prop::X, 10, 100);
  sc.onStart = [&] { cancel(hc); };
  sc.onComplete = [&] { cDone = true; };
  // hc has to be assigned before onStart reads it, so this relies on onStart running in a tick and
  // not inside tweenTo.
  hc = tweenTo(c, sc);
  advanceTo(400);
  EXPECT_FALSE(bDone);
  // a completes at 100 ms, about halfway through b's 200 ms, so b stops near 5 and never gets to
  // 10.
  EXPECT_LT(b->x, 10);
  EXPECT_FALSE(cDone);
  EXPECT_EQ(c->x, 0.f);
  EXPECT_EQ(tweenCount(), 0u);
}

TEST_F(Anim, OnCompleteCanChainTheNextTweenWithoutAGap) {
  // The breathing pulse: up, then back, and the second's completion starts the pair again.
  auto n = child();
  int cycles = 0;
  // The function refers to itself by reference, so it must outlive all ticks that can call it.
  // Callbacks may capture the test's own locals this way, but not s or back, which are gone once
  // the enclosing call returns.
  std::function<void()> up = [&] {
    auto s = to(Prop::XScale, 1.03f, 400);
    s.onComplete = [&] {
      auto back = to(Prop::XScale, 1.f, 600);
      back.onComplete = [&] { ++cycles; up(); };
      tweenTo(n, back);
    };
    tweenTo(n, s);
  };
  up();
  advanceTo(200);
  EXPECT_NEAR(n->xScale, 1.015, 1e-4);
  advanceTo(700);  // 300 ms into the way back
  EXPECT_NEAR(n->xScale, 1.015, 1e-4);
  advanceTo(10000);
  // A pair lasts 400 + 600 = 1000 ms, so ten fit exactly into 10000 ms. Losing even one tick at a
  // hand-over would push the tenth completion past this point.
  EXPECT_EQ(cycles, 10);
  // The one live tween is the upward half of the eleventh pair, started by the tenth completion.
  EXPECT_EQ(tweenCount(), 1u);
  cancelTweensOf(n.get());
  advanceTo(12000);
  EXPECT_EQ(cycles, 10);
}

TEST_F(Anim, TweenOfALostNodeEndsWithoutOnComplete) {
  enum How { RemovedFromTree, Destroyed, RemovedDuringDelay };
  for (How how : {RemovedFromTree, Destroyed, RemovedDuringDelay}) {
    auto n = child();
    bool done = false;
    auto s = to(Prop::X, 100, 500);
    // Longer than the 100 ms waited below, so the node is removed before the tween has started.
    if (how == RemovedDuringDelay) s.delay = 300;
    s.onComplete = [&] { done = true; };
    auto h = tweenTo(n, s);
    advanceTo(now() + 100);
    if (how == Destroyed) {
      NodeWeak w = n;
      root->remove(n.get());
      n.reset();
      // The tree's reference and the test's own have both been given up, so the node can expire
      // only if the running tween does not keep it alive.
      ASSERT_TRUE(w.expired());
    } else {
      n->removeSelf();
    }
    // n is null in the Destroyed case, hence the check here and again before the final comparison.
    float x = n ? n->x : 0;
    advanceTo(now() + 1000);
    EXPECT_FALSE(done) << how;
    EXPECT_FALSE(tweenActive(h)) << how;
    if (n) {
      EXPECT_EQ(n->x, x) << how;  // left where it was
    }
  }
  EXPECT_EQ(tweenCount(), 0u);
}

TEST_F(Anim, CancelByNodeTagOwnerOrAll) {
  struct Case {
    const char* name;
    std::function<void(const NodePtr& a)> cancelIt;
    // The order must match the push_back order of the handles below, as the two lists are compared
    // by index.
    std::vector<bool> survivors;  // a/tagged, a/owned, b/tagged, b/owned
  };
  std::vector<Case> cases = {
      {"node", [](const NodePtr& a) { cancelTweensOf(a.get()); }, {false, false, true, true}},
      {"tag", [](const NodePtr&) { cancelTweensTagged("pulse"); }, {false, true, false, true}},
      {"owner", [](const NodePtr&) { cancelTweensOwnedBy("tren4"); }, {true, false, true, false}},
      {"all", [](const NodePtr&) { cancelAllTweens(); }, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    resetScheduler();
    // Without this the first tick of the next case would land at tick 7, about 117 ms, instead of
    // one tick after zero.
    tickIndex_ = 0;
    auto a = child(), b = child();
    std::vector<TweenHandle> hs;
    for (const NodePtr& n : {a, b}) {
      auto tagged = to(Prop::X, 1, 1000);
      tagged.tag = "pulse";
      hs.push_back(tweenTo(n, tagged));
      // Opened after the tagged tween is made, so that one has no owner and the Y tween has no
      // tag; each cancel call can then be seen to hit only its own kind. The scope closes at the
      // end of each pass.
      OwnerScope scope("tren4");
      hs.push_back(tweenTo(n, to(Prop::Y, 1, 1000)));
    }
    ticks(3);
    c.cancelIt(a);
    ticks(3);
    for (size_t i = 0; i < hs.size(); ++i) EXPECT_EQ(tweenActive(hs[i]), c.survivors[i]) << c.name << " #" << i;
  }
}

// A handle has to name one particular tween: neither an outdated handle nor a default-made one may
// cancel the newer tween.
TEST_F(Anim, StaleHandlesDoNotReachOtherTweens) {
  auto n = child();
  auto old = tweenTo(n, to(Prop::X, 1, 50));
  advanceTo(100);  // completed and swept
  auto fresh = tweenTo(n, to(Prop::X, 1, 500));
  cancel(old);
  cancel(TweenHandle{});
  EXPECT_TRUE(tweenActive(fresh));
}

TEST_F(Anim, LaterTweenOnTheSamePropertyWins) {
  auto n = child();
  tweenTo(n, to(Prop::X, 100, 1000));
  tweenTo(n, to(Prop::X, -100, 1000));
  // Both start at the first tick; the second reads the value the first has just set.
  const double start2 = 100 * kTickMs / 1000;
  advanceTo(500);
  // Both tweens keep writing x and the later one writes last. One tick moves the first to 1.67, so
  // halfway the second stands at 1.67 - 101.67 * 0.5, about -49.17.
  EXPECT_NEAR(n->x, start2 + (-100 - start2) * 0.5, 1e-3);
  advanceTo(1000);
  EXPECT_EQ(n->x, -100.f);
}

TEST_F(Anim, PausedTweenHoldsAndResumesWhereItWas) {
  auto n = child();
  bool done = false;
  auto s = to(Prop::X, 100, 1000);
  s.onComplete = [&] { done = true; };
  auto h = tweenTo(n, s);
  advanceTo(250);
  // 250 ms are used up and 750 remain. The pause lasts from 250 to 750, so x is 50 at 1000 and the
  // end moves from 1000 to 1500.
  pauseTween(h);
  advanceTo(750);
  EXPECT_NEAR(n->x, 25, 1e-3);
  resumeTween(h);
  advanceTo(1000);
  EXPECT_NEAR(n->x, 50, 1e-3);
  advanceTo(1483);
  EXPECT_FALSE(done);
  advanceTo(1500);
  EXPECT_TRUE(done);
}

// ---------------------------------------------------------------- timers

TEST_F(Anim, TimerFiresTheGivenNumberOfTimesWithCounts) {
  struct Case {
    // Zero and negative counts both mean no limit, so those cases are still active after the last
    // check.
    int iterations;
    double until;
    std::vector<int> counts;
    bool activeAfter;
  } cases[] = {
      {1, 1000, {1}, false},
      {3, 1000, {1, 2, 3}, false},
      {0, 500, {1, 2, 3, 4, 5}, true},
      {-1, 300, {1, 2, 3}, true},
  };
  for (const auto& c : cases) {
    resetScheduler();
    tickIndex_ = 0;
    std::vector<int> counts;
    std::vector<double> times;
    auto h = timerAfter(100, [&](int k) { counts.push_back(k); times.push_back(now()); }, c.iterations);
    advanceTo(c.until);
    EXPECT_EQ(counts, c.counts) << c.iterations;
    // The callback's count starts at 1, and the firing with index i falls at 100 * (i + 1) ms, so
    // the period must not drift between repeats.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 100.0 * (i + 1), 1e-6);
    EXPECT_EQ(timerActive(h), c.activeAfter) << c.iterations;
    EXPECT_EQ(timerCount(), c.activeAfter ? 1u : 0u);
  }
}

TEST_F(Anim, TimerCancelledInsideItsOwnCallbackStops) {
  int fired = 0;
  TimerHandle h;
  h = timerAfter(50, [&](int k) {
    ++fired;
    if (k == 2) cancel(h);
  }, 0);
  advanceTo(1000);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(timerActive(h));
  EXPECT_EQ(timerCount(), 0u);
}

TEST_F(Anim, TimerRestartedFromItsOwnCallbackRunsOnlyTheNewOne) {
  // The new timer takes the cancelled one's slot; the old callback must not come back.
  std::vector<std::string> fired;
  TimerHandle h;
  h = timerAfter(100, [&](int) {
    fired.push_back("old@" + std::to_string(int(now())));
    // Cancel comes before h is overwritten; the old timer repeats without limit and this is the
    // only handle to it.
    cancel(h);
    h = timerAfter(250, [&](int) { fired.push_back("new@" + std::to_string(int(now()))); });
  }, 0);
  advanceTo(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"old@100", "new@350"}));
  EXPECT_EQ(timerCount(), 0u);
}

// A repeating timer's next due time follows from its last due time, not from the tick: r fires for
// 10, 20 and 30 inside the same tick at 100, sorted in among the others. Equal due times fall back
// to creation order.
TEST_F(Anim, DueTimersFireInDueOrderWithinOneTick) {
  std::vector<std::string> order;
  timerAfter(50, [&](int) { order.push_back("c50"); });
  timerAfter(30, [&](int) { order.push_back("a30"); });
  timerAfter(40, [&](int) { order.push_back("b40"); });
  timerAfter(40, [&](int) { order.push_back("b40'"); });  // same time: creation order
  timerAfter(10, [&](int k) { order.push_back("r" + std::to_string(k)); }, 3);
  timerAfter(25, [&](int) { order.push_back("m25"); });
  tick(100);  // one long tick: all due at once
  // r3 is due at 30 like a30, which was made first.
  EXPECT_EQ(order, (std::vector<std::string>{"r1", "r2", "m25", "a30", "r3", "b40", "b40'", "c50"}));
}

TEST_F(Anim, TimerMadeInsideATickCountsFromThatTick) {
  std::vector<double> times;
  timerAfter(100, [&](int) {
    times.push_back(now());
    // Due 200 ms after the tick at 100 that creates it, hence 300 below.
    timerAfter(200, [&](int) { times.push_back(now()); });
  });
  advanceTo(1000);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 100, 1e-6);
  EXPECT_NEAR(times[1], 300, 1e-6);
}

// Late repeats are made up within a single tick, as the due-order test shows, so a period of zero
// needs this limit of one firing per tick or it would stay due without end.
TEST_F(Anim, ZeroPeriodTimerFiresOncePerTick) {
  int fired = 0;
  auto h = timerAfter(0, [&](int) { ++fired; }, 0);
  ticks(10);
  EXPECT_EQ(fired, 10);
  cancel(h);
}

TEST_F(Anim, StaleTimerHandleDoesNotCancelTheTimerInItsSlot) {
  int fired = 0;
  auto old = timerAfter(10, [](int) {});
  // The first tick comes at about 16.67 ms, past the 10 ms due time, so the old timer has fired
  // and ended.
  ticks(1);
  ASSERT_FALSE(timerActive(old));
  auto fresh = timerAfter(100, [&](int) { ++fired; });  // reuses the freed slot
  cancel(old);
  advanceTo(200);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timerActive(fresh));
}

TEST_F(Anim, ManyCancelledTimersLeaveTheRestFiring) {
  std::vector<TimerHandle> hs;
  int fired = 0;
  for (int i = 0; i < 500; ++i) hs.push_back(timerAfter(100 + i, [&](int) { ++fired; }));
  for (int i = 0; i < 500; ++i)
    if (i % 5) cancel(hs[i]);
  EXPECT_EQ(timerCount(), 100u);
  advanceTo(700);
  EXPECT_EQ(fired, 100);
  EXPECT_EQ(timerCount(), 0u);
}

// ---------------------------------------------------------------- frame listeners and the tick

TEST_F(Anim, FrameListenersGetTheFrameTimeAndMayRemoveThemselves) {
  std::vector<double> a, b;
  ListenerHandle ha;
  // ha is still empty while the listener is being added; the callback can use it because it first
  // runs in a later tick.
  ha = addFrameListener([&](double t) {
    a.push_back(t);
    if (a.size() == 2) removeFrameListener(ha);
  });
  addFrameListener([&](double t) {
    b.push_back(t);
    if (b.size() == 1) addFrameListener([&](double t2) { b.push_back(-t2); });  // runs from the next tick
  });
  ticks(3);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(a[1], 2 * kTickMs, 1e-9);
  EXPECT_EQ(b.size(), 5u);  // 1, then 2 and its -2, then 3 and its -3
  EXPECT_NEAR(b[2], -2 * kTickMs, 1e-9);
  // The first listener has removed itself, leaving the second one and the one it added.
  EXPECT_EQ(listenerCount(), 2u);
}

// The three are registered in the reverse of the expected order and all fall due in the first
// tick, so the result comes from the tick's own phases and not from registration order.
TEST_F(Anim, TickRunsTimersThenTweensThenListeners) {
  std::vector<std::string> order;
  auto n = child();
  addFrameListener([&](double) { order.push_back("listener"); });
  auto s = to(Prop::X, 1, 0);
  s.onComplete = [&] { order.push_back("tween"); };
  tweenTo(n, s);
  timerAfter(0, [&](int) { order.push_back("timer"); });
  ticks(1);
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "tween", "listener"}));
}

TEST_F(Anim, RemovingEverythingFromInsideAListenerIsSafe) {
  auto n = child();
  int laterListener = 0, timerFired = 0;
  addFrameListener([&](double) {
    cancelAllTweens();
    cancelAllTimers();
    removeAllFrameListeners();
    n->removeSelf();
  });
  addFrameListener([&](double) { ++laterListener; });
  tweenTo(n, to(Prop::X, 5, 1000));
  timerAfter(100, [&](int) { ++timerFired; });
  // The clearing listener runs in the first tick, after timers and tweens. Twenty ticks reach 333
  // ms, well past the 100 ms at which the cancelled timer would have fired.
  ticks(20);
  EXPECT_EQ(laterListener, 0);
  EXPECT_EQ(timerFired, 0);
  EXPECT_EQ(tweenCount() + timerCount() + listenerCount(), 0u);
}

// ---------------------------------------------------------------- ownership

TEST_F(Anim, CallbacksRunInTheirCreatorsOwnerScope) {
  std::vector<std::string> owners;
  auto n = child();
  {
    // The scope closes before any tick runs, so the owner seen in the callbacks must have been
    // stored with each entry and put back around its call.
    OwnerScope scope("tren4");
    timerAfter(100, [&](int) {
      owners.push_back("timer:" + currentOwner());
      auto s = to(Prop::X, 1, 100);  // made in the callback: also owned by tren4
      s.onComplete = [&] { owners.push_back("tween:" + currentOwner()); };
      tweenTo(n, s);
    });
    addFrameListener([&](double) {
      // Listeners run every tick; the check keeps just the first call, at about 16.67 ms, ahead of
      // the timer at 100.
      if (owners.empty()) owners.push_back("listener:" + currentOwner());
    });
  }
  EXPECT_EQ(currentOwner(), "");
  advanceTo(300);
  EXPECT_EQ(owners, (std::vector<std::string>{"listener:tren4", "timer:tren4", "tween:tren4"}));
  EXPECT_EQ(currentOwner(), "");
}

TEST_F(Anim, LateCallbacksAreCountedAndCancelAllOwnedByStopsThem) {
  auto n = child();
  {
    OwnerScope scope("whack");
    timerAfter(50, [](int) {}, 0);
    tweenTo(n, to(Prop::X, 1, 1000));
    addFrameListener([](double) {});
  }
  timerAfter(50, [](int) {}, 0);  // the app's own: never late
  advanceTo(100);
  EXPECT_EQ(lateCallbacks(), 0);
  setOwnerAlive("whack", false);
  advanceTo(200);
  // Between 100 and 200 ms the timer is due at 150 and 200, and six ticks call the listener. The
  // tween has no callbacks and adds nothing.
  EXPECT_EQ(lateCallbacks(), 2 + 6);  // the timer twice, the listener each tick
  cancelAllOwnedBy("whack");
  EXPECT_EQ(tweenCount(), 0u);
  // The timer made outside the scope has no owner and survives.
  EXPECT_EQ(timerCount(), 1u);
  EXPECT_EQ(listenerCount(), 0u);
  long before = lateCallbacks();
  advanceTo(500);
  EXPECT_EQ(lateCallbacks(), before);
}

TEST_F(Anim, TimeNeverGoesBack) {
  tick(500);
  tick(100);
  // The earlier time is ignored, so the timer below counts from 500 and is due at 600, not at 200.
  EXPECT_EQ(now(), 500);
  int fired = 0;
  timerAfter(100, [&](int) { ++fired; });
  tick(550);
  EXPECT_EQ(fired, 0);
  tick(600);
  EXPECT_EQ(fired, 1);
}

}  // namespace
