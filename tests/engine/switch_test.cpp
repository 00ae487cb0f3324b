// The on/off switch on the engine without a window: taps, drags, touches that
// wander off, and what the press event reports.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/engine.h"
#include "engine/ui/switch.h"

using namespace eng;

namespace {

// Drives a real engine through touch calls and collects each press event the switches from make()
// send, so a test can compare the switch's state with what was reported. The engine runs from
// SetUp to TearDown around each test, and googletest builds a new fixture per test, so events
// starts empty. Touches are in screen coordinates while thumbX() and travel() are in the switch's
// unscaled units, so a screen distance is divided by 1.5 to compare them.
class SwitchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.noRenderer = true;
    // A fatal failure here makes googletest skip the test body, so no test touches an engine that
    // failed to start.
    ASSERT_TRUE(engine().init(cfg));
  }
  void TearDown() override { engine().shutdown(); }

  // A switch 64 x 36 scaled 1.5 (96 x 54 on screen) centred at (400, 300).
  std::shared_ptr<OnOffSwitch> make(bool on) {
    // The handler captures the fixture, which outlives the engine's run because members are
    // destroyed after TearDown.
    auto s = OnOffSwitch::create({.id = "sw", .initialOn = on, .onPress = [this](const SwitchEvent& e) {
                                    events.push_back(e);
                                  }});
    s->setPos(400, 300);
    s->setScale(1.5f);
    engine().scenesLayer()->insert(s);
    return s;
  }
  // Began and Ended at one point with no Moved between. The advance afterwards gives the thumb's
  // slide time to end before a test reads thumbX().
  void tap(float x, float y) {
    engine().touch(TouchPhase::Began, x, y);
    engine().touch(TouchPhase::Ended, x, y);
    engine().advance(300);
  }
  // xs must not be empty: the first entry is the press, the later ones are moves, and the last is
  // also the release point.
  void drag(std::vector<float> xs, float y = 300) {
    engine().touch(TouchPhase::Began, xs.front(), y);
    for (size_t i = 1; i < xs.size(); ++i) engine().touch(TouchPhase::Moved, xs[i], y);
    engine().touch(TouchPhase::Ended, xs.back(), y);
    engine().advance(300);
  }
  std::vector<SwitchEvent> events;
};

TEST_F(SwitchFixture, StartsInTheGivenStateWithTheThumbAtThatEnd) {
  auto off = make(false);
  auto on = make(true);
  EXPECT_FALSE(off->isOn());
  EXPECT_TRUE(on->isOn());
  EXPECT_FLOAT_EQ(off->thumbX(), -off->travel());
  EXPECT_FLOAT_EQ(on->thumbX(), on->travel());
  EXPECT_GT(on->travel(), 0);
  EXPECT_EQ(off->textValue(), "off");
  EXPECT_EQ(on->textValue(), "on");
  EXPECT_EQ(on->name, "sw");
}

TEST_F(SwitchFixture, EachTapTogglesAndReportsTheStateBeforeAndAfter) {
  auto s = make(false);
  tap(400, 300);
  // Fatal on purpose, since indexing events below would be out of bounds if no event had arrived.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "sw");
  EXPECT_FALSE(events[0].wasOn);
  EXPECT_TRUE(events[0].isOn);
  EXPECT_TRUE(s->isOn());
  EXPECT_FLOAT_EQ(s->thumbX(), s->travel());  // the slide has finished
  tap(430, 310);  // anywhere on the track, scaled
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].wasOn);
  EXPECT_FALSE(events[1].isOn);
  EXPECT_FALSE(s->isOn());
  EXPECT_FLOAT_EQ(s->thumbX(), -s->travel());
}

TEST_F(SwitchFixture, TheScaledSwitchReactsOverItsWholeScreenSizeAndNotBeyond) {
  auto s = make(false);
  tap(400 + 46, 300);  // inside the right end: 48 units from the centre at scale 1.5
  EXPECT_TRUE(s->isOn());
  tap(400 + 52, 300);  // beyond it
  EXPECT_TRUE(s->isOn());
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(SwitchFixture, ATouchThatEndsOutsideWithoutDraggingChangesNothing) {
  auto s = make(true);
  engine().touch(TouchPhase::Began, 400, 300);
  // 100 below the centre, where the scaled switch reaches only 27. No Moved is sent, so this is
  // not a drag.
  engine().touch(TouchPhase::Ended, 400, 400);  // released below the switch
  engine().advance(300);
  EXPECT_TRUE(s->isOn());
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(s->pressed());
}

TEST_F(SwitchFixture, DraggingTheThumbPastTheMiddleSetsTheStateOnRelease) {
  auto s = make(false);
  // The finger travels 45 on screen, which is 30 switch units, enough to carry the thumb from the
  // off end past the middle.
  drag({380, 390, 410, 425});
  EXPECT_TRUE(s->isOn());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].isOn);
  // Follows the finger while dragging, held at the ends of the track.
  engine().touch(TouchPhase::Began, 420, 300);
  engine().touch(TouchPhase::Moved, 405, 300);
  // 15 to the left on screen is 15 / 1.5 = 10 switch units back from the on end.
  EXPECT_NEAR(s->thumbX(), s->travel() - 10, 0.01);
  // 220 left of the press is far more than the track allows, so the thumb stops at the off end.
  engine().touch(TouchPhase::Moved, 200, 300);
  EXPECT_FLOAT_EQ(s->thumbX(), -s->travel());
  engine().touch(TouchPhase::Ended, 200, 300);
  engine().advance(300);
  EXPECT_FALSE(s->isOn());
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(SwitchFixture, ADragThatEndsOnTheSameSideIsNoPress) {
  auto s = make(false);
  // The net move is 8 on screen, about 5.3 switch units from the off end.
  drag({390, 400, 398});  // the thumb moves a little but stays in the off half
  EXPECT_FALSE(s->isOn());
  EXPECT_TRUE(events.empty());
  EXPECT_FLOAT_EQ(s->thumbX(), -s->travel());  // slid back
}

TEST_F(SwitchFixture, ACancelledTouchRestoresTheState) {
  auto s = make(false);
  engine().touch(TouchPhase::Began, 380, 300);
  // Far enough to turn the switch on if the touch ended normally; the cancel must discard it.
  engine().touch(TouchPhase::Moved, 430, 300);
  engine().touch(TouchPhase::Cancelled, 430, 300);
  engine().advance(300);
  EXPECT_FALSE(s->isOn());
  EXPECT_TRUE(events.empty());
  EXPECT_FLOAT_EQ(s->thumbX(), -s->travel());
}

TEST_F(SwitchFixture, TheSwitchKeepsTheTouchWhereverTheFingerGoes) {
  auto s = make(false);
  auto other = Rect::create(600, 300, 100, 100);
  int otherTouches = 0;
  // Counts any touch that reaches the second node; the drag began on the switch, so none should.
  other->onTouch = [&](const TouchEvent&) {
    ++otherTouches;
    return true;
  };
  engine().scenesLayer()->insert(other);
  drag({380, 500, 600});  // dragged on over another touchable node
  EXPECT_EQ(otherTouches, 0);
  EXPECT_TRUE(s->isOn());
}

TEST_F(SwitchFixture, SetStateChangesTheStateWithoutAnEvent) {
  auto s = make(false);
  s->setState(true);
  EXPECT_TRUE(s->isOn());
  // Read without advancing the engine, so setState has to place the thumb at once.
  EXPECT_FLOAT_EQ(s->thumbX(), s->travel());
  EXPECT_TRUE(events.empty());
}

TEST_F(SwitchFixture, APressHandlerMayRemoveTheSwitch) {
  // s is captured by reference because it is still empty while create() runs, and so that the
  // handler can drop the test's own pointer. The event is copied into events before the removal,
  // and nothing after the first tap may use s.
  std::shared_ptr<OnOffSwitch> s = OnOffSwitch::create({.id = "gone", .onPress = [&](const SwitchEvent& e) {
                                                          events.push_back(e);
                                                          s->removeSelf();
                                                          s.reset();
                                                        }});
  s->setPos(400, 300);
  engine().scenesLayer()->insert(s);
  tap(400, 300);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].isOn);
  tap(400, 300);  // nothing left to touch
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(SwitchFixture, ADisabledSwitchSwallowsTouchesAndStaysPut) {
  auto s = make(false);
  s->setEnabled(false);
  tap(400, 300);
  EXPECT_FALSE(s->isOn());
  EXPECT_TRUE(events.empty());
}

}  // namespace
