// Animations of several tweens: then, there and back, loops, fresh values,
// removal at the end, cancelling.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/sequence.h"
#include "engine/anim/timer.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"

using namespace eng;

namespace {

class Seq : public ::testing::Test {
 protected:
  void SetUp() override {
    resetScheduler();
    resetLateCallbacks();
  }
  void TearDown() override { resetScheduler(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick(++tickIndex_ * kTickMs);
  }
  // Ticks until the scheduler's time has reached ms.
  void advanceTo(double ms) {
    while (now() < ms - 1e-6) ticks(1);
  }
  GroupPtr root = Group::create();
  NodePtr child() { return root->add(Group::create()); }
  int tickIndex_ = 0;
};

TEST_F(Seq, UniformScalePropertySetsBothAxes) {
  auto n = child();
  n->xScale = 2;
  n->yScale = 3;
  EXPECT_FLOAT_EQ(n->getProp(Prop::Scale), 2);
  n->setProp(Prop::Scale, 0.5f);
  EXPECT_FLOAT_EQ(n->xScale, 0.5f);
  EXPECT_FLOAT_EQ(n->yScale, 0.5f);
}

// 400 up, 600 back: at the turn the peak, at the end the start, three times.
TEST_F(Seq, ThereAndBackWithUnequalHalvesAFixedCount) {
  auto n = child();
  int done = 0;
  Anim(n).loop(3).thereAndBack({{Prop::Scale, 1.5f}}, 400, 600).onComplete([&] { ++done; }).start();
  advanceTo(200);
  EXPECT_NEAR(n->xScale, 1.25f, 0.02f);
  advanceTo(400);
  EXPECT_NEAR(n->xScale, 1.5f, 1e-4f);
  advanceTo(700);
  EXPECT_NEAR(n->xScale, 1.25f, 0.02f);  // half-way back after 300 of 600
  advanceTo(1000);
  EXPECT_NEAR(n->xScale, 1.0f, 1e-4f);
  EXPECT_EQ(done, 0);
  advanceTo(2400);
  EXPECT_NEAR(n->xScale, 1.5f, 1e-4f);  // the third peak
  advanceTo(3000 + kTickMs);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(n->xScale, 1.0f);
  EXPECT_EQ(tweenCount(), 0u);
}

TEST_F(Seq, ForeverKeepsGoingUntilTheNodesTweensAreCancelled) {
  auto n = child();
  AnimHandle h = thereAndBack(n, {{Prop::Y, 10}}, 100, 100);
  advanceTo(10000);
  EXPECT_TRUE(h.active());
  EXPECT_NEAR(n->y, 0, 1e-3);  // 50 whole cycles
  advanceTo(10050);
  cancelTweensOf(n.get());
  float held = n->y;
  advanceTo(11000);
  EXPECT_FALSE(h.active());
  EXPECT_FLOAT_EQ(n->y, held);
}

// The way back goes to where the first half began, not where the node was made.
TEST_F(Seq, BackReturnsToTheValuesAtTheStartOfItsHalfAfterThen) {
  auto n = child();
  n->setScale(2);
  Anim(n)
      .then({.time = 300, .props = {{Prop::Scale, 1}}})
      .loop()
      .thereAndBack({{Prop::Scale, 1.03f}}, 400, 600)
      .start();
  advanceTo(300);
  EXPECT_NEAR(n->xScale, 1, 1e-4);
  advanceTo(700);
  EXPECT_NEAR(n->xScale, 1.03f, 1e-4);
  advanceTo(1300);
  EXPECT_NEAR(n->xScale, 1, 1e-4);
  advanceTo(1700);
  EXPECT_NEAR(n->xScale, 1.03f, 1e-4);  // the prelude does not repeat
}

TEST_F(Seq, BreathingWithWidthAndHeightApart) {
  auto n = child();
  breatheApart(n, {.wide = 1.05f, .high = 1.05f, .toWideMs = 800, .toHighMs = 800});
  advanceTo(800);
  EXPECT_NEAR(n->xScale, 1.05f, 1e-4);
  EXPECT_NEAR(n->yScale, 1.0f, 1e-4);
  advanceTo(1600);
  EXPECT_NEAR(n->xScale, 1.0f, 1e-4);
  EXPECT_NEAR(n->yScale, 1.05f, 1e-4);
  advanceTo(2400);
  EXPECT_NEAR(n->xScale, 1.05f, 1e-4);
}

// A made step is made again at every cycle: a drifter with a fresh time each crossing.
TEST_F(Seq, MadeStepsDrawFreshValuesEveryCycle) {
  auto n = child();
  std::vector<double> times = {100, 300, 200};
  std::vector<double> began;
  size_t k = 0;
  Anim(n)
      .loop(3)
      .then([&](Node& node) {
        node.x = 0;  // back at its start
        began.push_back(now());
        return TweenSpec{.time = times[k++], .props = {{Prop::X, 100}}};
      })
      .start();
  advanceTo(700);
  ticks(2);
  ASSERT_EQ(began.size(), 3u);
  EXPECT_NEAR(began[1] - began[0], 100, kTickMs);
  EXPECT_NEAR(began[2] - began[1], 300, kTickMs);
  EXPECT_FLOAT_EQ(n->x, 100);
}

TEST_F(Seq, RemoveWhenDoneTakesTheNodeOutAfterTheLastStep) {
  auto n = child();
  std::vector<std::string> order;
  Anim(n)
      .then({.time = 100, .props = {{Prop::Alpha, 0}}})
      .call([&] { order.push_back("call"); })
      .wait(100)
      .removeWhenDone()
      .onComplete([&] {
        order.push_back(n->removed() ? "removed" : "there");
      })
      .start();
  advanceTo(150);
  EXPECT_EQ(order, std::vector<std::string>{"call"});
  EXPECT_FALSE(n->removed());
  advanceTo(200 + kTickMs);
  EXPECT_EQ(order, (std::vector<std::string>{"call", "there"}));
  EXPECT_TRUE(n->removed());
  EXPECT_EQ(root->numChildren(), 0u);
}

TEST_F(Seq, CancellingTheHandleStopsWhereItIsAndALostNodeEndsSilently) {
  auto n = child();
  int done = 0;
  AnimHandle h = Anim(n).then({.time = 1000, .props = {{Prop::X, 100}}}).onComplete([&] { ++done; }).start();
  advanceTo(500);
  h.cancel();
  float at = n->x;
  advanceTo(2000);
  EXPECT_FLOAT_EQ(n->x, at);
  EXPECT_EQ(done, 0);

  auto m = child();
  AnimHandle h2 = thereAndBack(m, {{Prop::X, 5}}, 100, 100);
  m->removeSelf();
  ticks(2);
  EXPECT_FALSE(h2.active());
  EXPECT_EQ(tweenCount(), 0u);
}

// The steps belong to the owner of start(); its hide step cancels them all.
TEST_F(Seq, StepsBelongToTheOwnerThatStartedThem) {
  auto n = child();
  setOwnerAlive("tren4", true);
  {
    OwnerScope s("tren4");
    pulse(n, 1.1f, 1.0f, 100, 100);
  }
  advanceTo(1000);
  cancelAllOwnedBy("tren4");
  setOwnerAlive("tren4", false);
  advanceTo(2000);
  EXPECT_EQ(tweenCount(), 0u);
  EXPECT_EQ(lateCallbacks(), 0);
  setOwnerAlive("tren4", true);
}

// Together: the tweens of a step run at once, each with its own time and
// delay, and the next step begins when the longest has ended.
TEST_F(Seq, TogetherRunsItsTweensAtOnceAndGoesOnAfterTheLongest) {
  auto n = child();
  int done = 0;
  Anim(n)
      .together({{.time = 200, .props = {{Prop::X, 100}}}, {.time = 300, .delay = 300, .props = {{Prop::Y, 60}}}})
      .then({.time = 100, .props = {{Prop::Alpha, 0}}})
      .onComplete([&] { ++done; })
      .start();
  advanceTo(100);
  EXPECT_NEAR(n->x, 50, 1);
  EXPECT_FLOAT_EQ(n->y, 0) << "the second waits for its delay";
  advanceTo(450);
  EXPECT_FLOAT_EQ(n->x, 100);
  EXPECT_NEAR(n->y, 30, 1);
  EXPECT_FLOAT_EQ(n->alpha, 1) << "the next step waits for the longest";
  advanceTo(650);
  EXPECT_FLOAT_EQ(n->y, 60);
  EXPECT_LT(n->alpha, 1);
  advanceTo(750);
  EXPECT_EQ(done, 1);
}

TEST_F(Seq, CancellingATogetherStepStopsEveryTweenOfIt) {
  auto n = child();
  AnimHandle h =
      Anim(n).together({{.time = 400, .props = {{Prop::X, 100}}}, {.time = 400, .props = {{Prop::Y, 100}}}}).start();
  advanceTo(100);
  EXPECT_TRUE(h.active());
  h.cancel();
  const float x = n->x, y = n->y;
  advanceTo(600);
  EXPECT_FLOAT_EQ(n->x, x);
  EXPECT_FLOAT_EQ(n->y, y);
  EXPECT_FALSE(h.active());
}

TEST_F(Seq, ALoopWithoutATweenStepEndsInsteadOfSpinning) {
  auto n = child();
  int calls = 0, done = 0;
  Anim(n).loop().call([&] { ++calls; }).onComplete([&] { ++done; }).start();
  EXPECT_LE(calls, 2);
  EXPECT_EQ(done, 1);
}

}  // namespace
