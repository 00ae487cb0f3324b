// The physics world bound to display nodes: bodies and nodes moving together,
// contacts, the touch joint, removal from inside handlers, stepping on the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"
#include "engine/physics/physics.h"
#include "tests/support/param_names.h"

using namespace eng;

namespace {

// One frame at 60 Hz. run() turns seconds into a step count with the same 60, so a change here
// without one there would make every simulated duration wrong.
constexpr float kDt = 1.f / 60.f;

// Shared setup for the tests below. The scheduler and late callbacks are reset so that a tick
// listener from one test can't step a world in the next. Nodes made by the helpers go straight
// into `layer`, because a world drops the body of a node that has left the tree at its next step
// (see NodeRemoval).
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetScheduler();
    resetLateCallbacks();
    layer = Group::create();
  }
  void TearDown() override { resetScheduler(); }

  // Makes the node but no body; the caller binds one with addBody. Both the layer and the returned
  // pointer own the node, so dropping the returned one doesn't destroy it.
  std::shared_ptr<Circle> ball(float x, float y, float r, const std::string& name) {
    auto c = Circle::create(x, y, r);
    c->name = name;
    layer->insert(c);
    return c;
  }
  std::shared_ptr<Rect> box(float x, float y, float w, float h, const std::string& name) {
    auto b = Rect::create(x, y, w, h);
    b->name = name;
    layer->insert(b);
    return b;
  }
  // A static floor whose top edge is at y = top.
  std::shared_ptr<Rect> floorAt(PhysicsWorld& w, float top) {
    // Rect positions are centres: with top = 600 the centre is y = 620 and the slab spans 600 to
    // 640, and x runs from 30 to 930. Balls placed outside that x range would miss it. Its bounce
    // of 0 goes with the balls' 0 in the tests that expect a quick rest.
    auto f = box(480, top + 20, 900, 40, "floor");
    EXPECT_TRUE(w.addBody(f, {.type = BodyType::Static, .shape = BodyShape::box(900, 40), .bounce = 0}));
    return f;
  }
  // Rounds instead of truncating, so that float error in the product can't lose a step: 0.5 s
  // gives 30 steps and 0.2 s gives 12.
  static void run(PhysicsWorld& w, float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) w.step(kDt);
  }

  GroupPtr layer;
};

// Records the events as "phase a b" strings with the nodes' names.
struct ContactLog {
  std::vector<std::string> lines;
  // The returned function keeps a pointer to this log, so the log must stay alive and in place for
  // as long as the world may deliver events to it.
  std::function<void(const ContactEvent&)> handler() {
    return [this](const ContactEvent& e) { lines.push_back(e.phase + " " + e.a->name + " " + e.b->name); };
  }
  // Accepts the two names in either order, so the tests don't depend on which body an event puts
  // first.
  int count(const std::string& phase, const std::string& x, const std::string& y) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l == phase + " " + x + " " + y || l == phase + " " + y + " " + x;
    }));
  }
};

// ---------------------------------------------------------------- falling and landing

TEST_F(PhysicsTest, FallingCircleFollowsGravityAndLandsOnStaticBox) {
  PhysicsWorld w;  // 9.8 m/s^2 down, 30 units per metre
  floorAt(w, 600);
  auto b = ball(400, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20), .bounce = 0}));

  run(w, 0.5f);
  // Free fall: 0.5 * 9.8 * 0.5^2 m = 1.225 m = 36.75 units (the semi-implicit integrator runs a little ahead).
  EXPECT_NEAR(b->y, 100 + 36.75f, 1.5f);
  // 9.8 m/s^2 for 0.5 s is 4.9 m/s, or 147 units per second at 30 units per metre. y grows
  // downward, so falling is a positive speed.
  EXPECT_NEAR(w.getLinearVelocity(b).y, 9.8f * 0.5f * 30, 3.f);

  // The whole drop is 480 units, 16 m, which takes about 1.8 s. With the half second already run
  // this leaves well over a second to settle.
  run(w, 3);
  EXPECT_NEAR(b->y, 580, 1.0f);  // resting on the floor's top edge at 600
  EXPECT_NEAR(b->x, 400, 0.01f);
  EXPECT_NEAR(w.getLinearVelocity(b).y, 0, 1.f);
}

TEST_F(PhysicsTest, ScaleSetsTheUnitsPerMetre) {
  // 60 units per metre: the same fall covers twice the content units.
  PhysicsWorld w({.scale = 60});
  // Same drop as above, 1.225 m in half a second, but at 60 units per metre it shows as 73.5
  // units. The shape's radius is given in content units too.
  auto b = ball(400, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20)}));
  run(w, 0.5f);
  EXPECT_NEAR(b->y, 100 + 73.5f, 3.f);
  EXPECT_FALSE(w.setScale(30));  // not while bodies exist
  EXPECT_FLOAT_EQ(w.scale(), 60);
}

TEST_F(PhysicsTest, SpinningBodyTurnsItsNodeClockwiseInDegrees) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto b = box(300, 300, 40, 40, "crate");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::box(40, 40)}));
  // Angular velocity is in degrees per second, like the node's rotation in degrees: 90 for one
  // second is a quarter turn.
  ASSERT_TRUE(w.setAngularVelocity(b, 90));
  run(w, 1);
  EXPECT_NEAR(b->rotation, 90, 0.5f);
  EXPECT_NEAR(w.getAngularVelocity(b), 90, 0.1f);
}

// ---------------------------------------------------------------- node moved by code

TEST_F(PhysicsTest, NodeMovedByCodeTakesItsBodyAlongAndKeepsTheVelocity) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto b = ball(100, 200, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20)}));
  ASSERT_TRUE(w.setLinearVelocity(b, 60, 0));  // 60 units per second
  w.step(kDt);
  EXPECT_NEAR(b->x, 101, 0.01f);

  // Writing to the node between steps is a teleport. The next step must take the new position as
  // its start, then add its own move of 60 / 60 = 1 unit, giving 501. If the body's old position
  // won, x would be near 102.
  b->x = 500;
  b->y = 50;
  w.step(kDt);
  EXPECT_NEAR(b->x, 501, 0.01f);
  EXPECT_NEAR(b->y, 50, 0.01f);
  EXPECT_NEAR(w.getLinearVelocity(b).x, 60, 0.01f);
}

TEST_F(PhysicsTest, StaticBodyFollowsItsNodeSoBallsFallWhereItWent) {
  PhysicsWorld w;
  auto f = floorAt(w, 600);
  auto b = ball(400, 500, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20), .bounce = 0}));
  run(w, 3);
  ASSERT_NEAR(b->y, 580, 1.f);
  // Being asleep is part of the setup: a sleeping body isn't simulated, so the move of the floor
  // below also has to wake the ball that rested on it.
  ASSERT_FALSE(w.isAwake(b));  // at rest, asleep

  // The top edge goes from 600 to 700, so a ball of radius 20 comes to rest at 680. The 100 unit
  // fall takes about 0.8 s of the 2 s run.
  f->y += 100;  // the floor drops by 100 units: the ball falls after it
  run(w, 2);
  EXPECT_NEAR(b->y, 680, 1.f);
}

// ---------------------------------------------------------------- sensors

TEST_F(PhysicsTest, StaticSensorReportsBeganAndEndedButDoesNotStopTheBall) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto zone = box(400, 300, 200, 40, "zone");
  // The zone covers y 280 to 320, so a ball of radius 20 overlaps it while its centre is between
  // 260 and 340. Both zone events therefore come long before the floor contact at 580.
  ASSERT_TRUE(w.addBody(zone, {.type = BodyType::Static, .shape = BodyShape::box(200, 40), .isSensor = true}));
  auto b = ball(400, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20), .bounce = 0}));
  ContactLog log;
  w.addContactListener(log.handler());

  run(w, 3);
  EXPECT_NEAR(b->y, 580, 1.f);  // went through the zone and landed on the floor
  // Fatal on purpose: the checks below index lines[0] to lines[2] and would read past the end of a
  // shorter log.
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.count("began", "ball", "zone"), 1);
  EXPECT_EQ(log.count("ended", "ball", "zone"), 1);
  EXPECT_EQ(log.count("began", "ball", "floor"), 1);
  // Zone first (entered and left), then the floor.
  EXPECT_TRUE(log.lines[0].starts_with("began"));
  EXPECT_NE(log.lines[0].find("zone"), std::string::npos);
  EXPECT_TRUE(log.lines[1].starts_with("ended"));
  EXPECT_NE(log.lines[2].find("floor"), std::string::npos);
}

TEST_F(PhysicsTest, DraggedBodyMadeDynamicSensorPassesThroughStaticBodiesAndReportsThem) {
  // How a game drags a resting piece over others: static -> dynamic sensor -> static.
  PhysicsWorld w({.gravity = {0, 0}});
  auto piece = ball(100, 300, 30, "piece");
  auto other = ball(300, 300, 30, "other");
  ASSERT_TRUE(w.addBody(piece, {.type = BodyType::Static, .shape = BodyShape::circle(30)}));
  ASSERT_TRUE(w.addBody(other, {.type = BodyType::Static, .shape = BodyShape::circle(30)}));
  ContactLog log;
  w.addContactListener(log.handler());

  // The type is changed before the velocity is set, because Box2D ignores a velocity given to a
  // static body. Two static bodies also make no contact with each other, so the piece has to be
  // dynamic for its overlaps to be reported.
  ASSERT_TRUE(w.setType(piece, BodyType::Dynamic));
  ASSERT_TRUE(w.setSensor(piece, true));
  EXPECT_TRUE(w.isSensor(piece));
  ASSERT_TRUE(w.setLinearVelocity(piece, 200, 0));
  // 200 units in one second put the piece exactly on the other's centre. The two circles of radius
  // 30 overlap while their centres are less than 60 apart, from x = 240 to 360, so the contact has
  // begun but not ended. The next second takes it to 500, well clear.
  run(w, 1);  // passes right through the other piece
  EXPECT_NEAR(piece->x, 300, 1.f);
  EXPECT_EQ(log.count("began", "piece", "other"), 1);
  EXPECT_EQ(log.count("ended", "piece", "other"), 0);  // still overlapping
  EXPECT_NEAR(other->x, 300, 0.001f);

  run(w, 1);
  EXPECT_NEAR(piece->x, 500, 1.f);
  EXPECT_EQ(log.count("ended", "piece", "other"), 1);

  // Turning static must also end the motion: the piece had 200 units per second, and half a second
  // later it must still be at 500.
  ASSERT_TRUE(w.setType(piece, BodyType::Static));
  ASSERT_TRUE(w.setSensor(piece, false));
  run(w, 0.5f);
  EXPECT_NEAR(piece->x, 500, 0.001f);
  EXPECT_EQ(w.type(piece), BodyType::Static);
}

TEST_F(PhysicsTest, ContactEndedByATypeChangeIsDeliveredAfterTheNextStep) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto piece = ball(100, 300, 30, "piece");
  auto other = ball(120, 300, 30, "other");
  ASSERT_TRUE(w.addBody(piece, {.shape = BodyShape::circle(30), .isSensor = true}));
  ASSERT_TRUE(w.addBody(other, {.type = BodyType::Static, .shape = BodyShape::circle(30)}));
  ContactLog log;
  w.addContactListener(log.handler());
  // The centres are 20 apart and the radii add up to 60, so the two overlap from the start and the
  // first step reports it.
  w.step(kDt);
  ASSERT_EQ(log.count("began", "piece", "other"), 1);

  // The contact is lost here, between steps, but the event waits for the next step. Code that
  // calls setType therefore doesn't have contact handlers running in the middle of its own work.
  w.setType(piece, BodyType::Static);  // no dynamic body left: the contact goes
  EXPECT_EQ(log.count("ended", "piece", "other"), 0);  // never outside a step
  w.step(kDt);
  EXPECT_EQ(log.count("ended", "piece", "other"), 1);
}

// ---------------------------------------------------------------- touch joint

TEST_F(PhysicsTest, TouchJointDragsTheBodyToTheTargetAndGoesWithTheBody) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto b = ball(100, 100, 30, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(30)}));
  JointHandle j = w.addTouchJoint(b, 100, 100, {.maxForce = 20000, .frequency = 1000, .dampingRatio = 1});
  ASSERT_TRUE(j);
  EXPECT_TRUE(w.jointActive(j));

  ASSERT_TRUE(w.setTarget(j, 400, 300));
  run(w, 0.5f);
  EXPECT_NEAR(b->x, 400, 2.f);
  EXPECT_NEAR(b->y, 300, 2.f);

  // Gripped off-centre: the grip point, not the centre, goes to the target.
  auto c = ball(100, 500, 30, "other");
  // The body is gripped 20 units right of its centre, so when the grip reaches 620 the centre is
  // at 600. Fixed rotation keeps that offset along x; a turned body would put its centre
  // elsewhere.
  ASSERT_TRUE(w.addBody(c, {.shape = BodyShape::circle(30), .fixedRotation = true}));
  JointHandle k = w.addTouchJoint(c, 120, 500);  // default settings
  ASSERT_TRUE(k);
  w.setTarget(k, 620, 500);
  run(w, 3);
  EXPECT_NEAR(c->x, 600, 3.f);

  w.removeJoint(j);
  EXPECT_FALSE(w.jointActive(j));
  EXPECT_FALSE(w.setTarget(j, 0, 0));
  // Removing a body takes its joints along. The handle k outlives the joint, so the world has to
  // answer for a stale handle with false, as it does for j after removeJoint.
  w.removeBody(c);
  EXPECT_FALSE(w.jointActive(k));
  EXPECT_EQ(w.jointCount(), 0u);
}

TEST_F(PhysicsTest, TouchJointPullIsLimitedByItsMaximumForce) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto strong = ball(100, 100, 30, "strong");
  auto weak = ball(100, 400, 30, "weak");
  ASSERT_TRUE(w.addBody(strong, {.shape = BodyShape::circle(30)}));
  ASSERT_TRUE(w.addBody(weak, {.shape = BodyShape::circle(30)}));
  auto js = w.addTouchJoint(strong, 100, 100, {.maxForce = 2000, .frequency = 5, .dampingRatio = 0.7f});
  auto jw = w.addTouchJoint(weak, 100, 400, {.maxForce = 2, .frequency = 5, .dampingRatio = 0.7f});
  w.setTarget(js, 700, 100);
  w.setTarget(jw, 700, 400);
  run(w, 0.5f);
  // 2 N on pi kg for half a second moves the body at most 0.5 * (2/pi) * 0.25 m = 2.4 units.
  EXPECT_LT(weak->x - 100, 3.f);
  // The two joints differ in maxForce alone, 2000 N against 2 N, so the gap between the distances
  // comes from the force limit and not from the spring settings. The strong one must cover more
  // than half of its 600 units.
  EXPECT_GT(strong->x - 100, 300.f);
}

TEST_F(PhysicsTest, TouchJointNeedsADynamicBody) {
  PhysicsWorld w;
  auto s = box(100, 100, 50, 50, "wall");
  ASSERT_TRUE(w.addBody(s, {.type = BodyType::Static, .shape = BodyShape::box(50, 50)}));
  EXPECT_FALSE(w.addTouchJoint(s, 100, 100));
  auto unbound = ball(0, 0, 5, "loose");
  // Here the node has no body at all, while the wall above had one of the wrong type. Both give an
  // empty handle and leave no joint behind.
  EXPECT_FALSE(w.addTouchJoint(unbound, 0, 0));
  EXPECT_EQ(w.jointCount(), 0u);
}

// ---------------------------------------------------------------- handlers that change the world

// Twenty balls rain on a floor; on each first contact the handler does something drastic.
struct HandlerCase {
  const char* name;
  // Called on every event; `world` may be reset by it.
  std::function<void(std::unique_ptr<PhysicsWorld>& world, const ContactEvent& e)> act;
  // Whether the pointer is still set after the run. It is false just for the case that resets the
  // world; stop() empties the world but leaves the object in place.
  bool worldSurvives;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class HandlerSafety : public PhysicsTest, public ::testing::WithParamInterface<HandlerCase> {};

// Runs each action from inside contact delivery and checks that the event stream stays consistent:
// an "ended" must match an earlier "began" of the same pair, even when the handler has removed,
// replaced or destroyed what the remaining events of that step refer to.
TEST_P(HandlerSafety, HandlerMayChangeOrDestroyTheWorld) {
  const HandlerCase& hc = GetParam();
  auto world = std::make_unique<PhysicsWorld>();
  floorAt(*world, 600);
  std::vector<std::shared_ptr<Circle>> balls;
  // Neighbours are 31 apart with radii of 16, so they overlap by about a unit and ball-to-ball
  // contacts begin at once. The floor contacts follow after a fall of about 24 units. The row runs
  // from x = 100 to 689, all above the floor.
  for (int i = 0; i < 20; ++i) {
    // Side by side, touching: several contacts begin in the same step.
    auto b = ball(100 + 31 * i, 560 - (i % 3), 16, "b" + std::to_string(i));
    ASSERT_TRUE(world->addBody(b, {.shape = BodyShape::circle(16), .bounce = 0}));
    balls.push_back(b);
  }
  balls.clear();  // only the layer holds them now
  // Pairs that have begun and not yet ended. The pointers serve as keys and are not dereferenced,
  // so a node that has gone away does no harm here.
  std::set<std::pair<const Node*, const Node*>> open;
  int events = 0;
  bool badEnd = false;
  world->addContactListener([&](const ContactEvent& e) {
    ++events;
    // A failed ASSERT inside a lambda returns from the lambda alone, so the event is skipped and
    // the stepping loop goes on.
    ASSERT_TRUE(e.a && e.b);
    const Node *pa = e.a.get(), *pb = e.b.get();
    // Sorting the two addresses gives one key for (a, b) and (b, a). The pair type is spelled out
    // because std::minmax returns a pair of references; this copies the pointers.
    std::pair<const Node*, const Node*> key = std::minmax(pa, pb);
    if (e.began()) {
      open.insert(key);
    } else if (!open.erase(key)) {
      badEnd = true;  // an end without its beginning
    }
    // Comes last because it may reset the world that holds this listener. The bookkeeping above is
    // done by then, and nothing in the handler runs after it.
    hc.act(world, e);
  });
  // `world` is tested before each step since a handler may have reset it during the one before.
  for (int i = 0; i < 120 && world; ++i) world->step(kDt);
  EXPECT_GT(events, 0);
  EXPECT_FALSE(badEnd);
  EXPECT_EQ(world != nullptr, hc.worldSurvives);
}

// Picks the body to act on: the one that isn't the floor, or e.a when two balls touch. The pointer
// is borrowed from the event, so it is for use during the handler.
const Node* ballOf(const ContactEvent& e) { return e.a->name == "floor" ? e.b.get() : e.a.get(); }

INSTANTIATE_TEST_SUITE_P(
    Physics, HandlerSafety,
    ::testing::Values(
        HandlerCase{"RemoveBody",
                    [](std::unique_ptr<PhysicsWorld>& w, const ContactEvent& e) {
                      if (e.began()) w->removeBody(ballOf(e));
                    },
                    true},
        HandlerCase{"RemoveBothBodies",
                    [](std::unique_ptr<PhysicsWorld>& w, const ContactEvent& e) {
                      // Unlike RemoveBody this can take the floor away too, after which the
                      // remaining balls have nothing to land on.
                      if (e.began()) {
                        w->removeBody(e.a);
                        w->removeBody(e.b);
                      }
                    },
                    true},
        HandlerCase{"RemoveNodeFromTree",
                    [](std::unique_ptr<PhysicsWorld>&, const ContactEvent& e) {
                      if (e.began() && e.a->name != "floor") e.a->removeSelf();
                      if (e.began() && e.b->name != "floor") e.b->removeSelf();
                    },
                    true},
        HandlerCase{"ReplaceBody",
                    [](std::unique_ptr<PhysicsWorld>& w, const ContactEvent& e) {
                      if (!e.began()) return;
                      NodePtr b = e.a->name == "floor" ? e.b : e.a;
                      // addBody on a node that already has a body replaces it, so the old body
                      // goes in the middle of the delivery that reports its contact. The new one
                      // is static and half as wide, 8 against 16.
                      w->addBody(b, {.type = BodyType::Static, .shape = BodyShape::circle(8)});
                    },
                    true},
        HandlerCase{"StopWorld",
                    [](std::unique_ptr<PhysicsWorld>& w, const ContactEvent& e) {
                      // Stopping drops all the bodies during a step. The loop in the test then
                      // goes on stepping an empty world, which must be harmless.
                      if (e.began()) w->stop();
                    },
                    true},
        HandlerCase{"DestroyWorld",
                    [](std::unique_ptr<PhysicsWorld>& w, const ContactEvent& e) {
                      if (e.began()) w.reset();
                    },
                    false}),
    [](const ::testing::TestParamInfo<HandlerCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, BeganOfABodyRemovedEarlierInTheSameDeliveryIsDropped) {
  // One ball lands across two floor tiles: two "began" in one step. Removing the
  // ball on the first must keep the second from being reported.
  PhysicsWorld w({.gravity = {0, 0}});
  // tile1 covers x 330 to 430 and tile2 430 to 530, so the seam lies right under the ball's centre
  // at 430. Being equally far from both, the ball meets them in the same step. Moving either tile
  // or the ball would lose the double contact this test needs.
  auto t1 = box(380, 620, 100, 40, "tile1");
  auto t2 = box(480, 620, 100, 40, "tile2");
  for (auto& t : {t1, t2}) ASSERT_TRUE(w.addBody(t, {.type = BodyType::Static, .shape = BodyShape::box(100, 40)}));
  auto b = ball(430, 560, 30, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(30)}));
  w.setLinearVelocity(b, 0, 600);
  ContactLog log;
  auto record = log.handler();
  w.addContactListener([&](const ContactEvent& e) {
    // Logged before the removal, so that the "began" stands ahead of the "ended" that the removal
    // causes.
    record(e);
    if (e.began()) w.removeBody(b);
  });
  run(w, 0.5f);
  // The first tile's contact begins and, with the body, ends; the second is never reported.
  ASSERT_EQ(log.lines.size(), 2u);
  // Either tile may be reported first, so the test finds out which one was and expects the events
  // for that tile alone.
  bool first = log.count("began", "ball", "tile1") == 1;
  const char* tile = first ? "tile1" : "tile2";
  const char* otherTile = first ? "tile2" : "tile1";
  EXPECT_TRUE(log.lines[0].starts_with("began"));
  EXPECT_EQ(log.count("began", "ball", tile), 1);
  EXPECT_EQ(log.count("ended", "ball", tile), 1);
  EXPECT_EQ(log.count("began", "ball", otherTile), 0);
  EXPECT_FALSE(w.hasBody(b));
}

TEST_F(PhysicsTest, RemovingATouchingBodyBetweenStepsReportsTheEnd) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto b = ball(400, 575, 25, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(25), .bounce = 0}));
  ContactLog log;
  w.addContactListener(log.handler());
  run(w, 0.5f);
  ASSERT_EQ(log.count("began", "ball", "floor"), 1);
  // This removal happens outside a step, so its "ended" is held back until the step below, as with
  // a type change. The event must still name the ball although its body is gone by then.
  ASSERT_TRUE(w.removeBody(b));
  w.step(kDt);
  EXPECT_EQ(log.count("ended", "ball", "floor"), 1);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(PhysicsTest, ListenerRemovedInsideAHandlerHearsNothingMore) {
  PhysicsWorld w;
  floorAt(w, 600);
  for (int i = 0; i < 5; ++i) {
    auto b = ball(100 + 100 * i, 570, 25, "b" + std::to_string(i));
    ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(25), .bounce = 0}));
  }
  int heard = 0, other = 0;
  // Declared ahead of the listener because the lambda captures it by reference. It is assigned
  // when addContactListener returns, before any step can call the handler.
  ContactListenerHandle h;
  h = w.addContactListener([&](const ContactEvent&) {
    ++heard;
    w.removeContactListener(h);
  });
  w.addContactListener([&](const ContactEvent&) { ++other; });
  run(w, 0.5f);
  EXPECT_EQ(heard, 1);
  // The five balls are 100 apart and don't touch each other, so there is one "began" with the
  // floor for each. The first listener's removal of itself must not make the second miss an event.
  EXPECT_EQ(other, 5);
}

TEST_F(PhysicsTest, StepFromInsideAHandlerIsIgnored) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto b = ball(400, 570, 25, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(25), .bounce = 0}));
  float yBefore = 0, yAfter = 0;
  w.addContactListener([&](const ContactEvent&) {
    yBefore = b->y;
    // The world is already in a step here. A nested step must return without moving anything,
    // which the two readings of y compare exactly.
    w.step(kDt);
    yAfter = b->y;
  });
  run(w, 0.5f);
  EXPECT_EQ(yBefore, yAfter);
}

// ---------------------------------------------------------------- removal with the node

struct RemovalCase {
  const char* name;
  // Both pointers are passed by reference so that a case can give up the test's own ownership and
  // not just detach the node.
  std::function<void(GroupPtr& parent, std::shared_ptr<Circle>& node)> remove;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class NodeRemoval : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(NodeRemoval, NodeOutOfTheTreeLosesItsBodyAtTheNextStep) {
  PhysicsWorld w;
  auto parent = Group::create();
  layer->insert(parent);
  auto n = Circle::create(300, 100, 20);
  n->name = "ball";
  parent->insert(n);
  ASSERT_TRUE(w.addBody(n, {.shape = BodyShape::circle(20)}));
  auto keep = ball(600, 100, 20, "keep");
  ASSERT_TRUE(w.addBody(keep, {.shape = BodyShape::circle(20)}));
  w.step(kDt);
  ASSERT_EQ(w.bodyCount(), 2u);

  GetParam().remove(parent, n);
  // The world looks for nodes that have left the tree when it steps, so the count stays at 2 until
  // then. Code that needs a body gone at once must call removeBody.
  EXPECT_EQ(w.bodyCount(), 2u);  // not before the step
  w.step(kDt);
  EXPECT_EQ(w.bodyCount(), 1u);
  EXPECT_TRUE(w.hasBody(keep));
  if (n) {
    EXPECT_FALSE(w.hasBody(n));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, NodeRemoval,
    ::testing::Values(RemovalCase{"RemoveSelf", [](GroupPtr&, std::shared_ptr<Circle>& n) { n->removeSelf(); }},
                      RemovalCase{"AncestorRemoved", [](GroupPtr& p, std::shared_ptr<Circle>&) { p->removeSelf(); }},
                      RemovalCase{"ParentCleared", [](GroupPtr& p, std::shared_ptr<Circle>&) { p->clear(); }},
                      RemovalCase{"Destroyed",
                                  [](GroupPtr& p, std::shared_ptr<Circle>& n) {
                                    // Detaching takes away the parent's reference and the reset
                                    // then drops the test's own. With n null afterwards, the test
                                    // checks the body count but can't ask hasBody about the node.
                                    n->removeSelf();
                                    n.reset();
                                    p.reset();
                                  }}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, ExplicitRemovalAndReplacement) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto n = ball(100, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(n, {.shape = BodyShape::circle(20)}));
  ASSERT_TRUE(w.addBody(n, {.type = BodyType::Static, .shape = BodyShape::circle(10)}));  // replaces
  EXPECT_EQ(w.bodyCount(), 1u);
  EXPECT_EQ(w.type(n), BodyType::Static);
  EXPECT_TRUE(w.removeBody(n));
  // A second removal is refused with false, and so is a force on a node without a body; neither is
  // an error.
  EXPECT_FALSE(w.removeBody(n));
  EXPECT_FALSE(w.hasBody(n));
  EXPECT_FALSE(w.applyForce(n, 1, 1));
  n->x = 200;
  w.step(kDt);
  EXPECT_EQ(n->x, 200);  // no body: the node is left alone
}

TEST_F(PhysicsTest, UnusableSpecsAreRefused) {
  PhysicsWorld w;
  auto n = ball(100, 100, 20, "ball");
  // Zero, negative, NaN and infinite values. NaN makes every ordering comparison false, so a check
  // for "<= 0" would let it through; the values have to be tested for being finite as well.
  const BodySpec bad[] = {
      {.shape = BodyShape::circle(0)},
      {.shape = BodyShape::circle(-3)},
      {.shape = BodyShape::box(10, 0)},
      {.shape = BodyShape::circle(NAN)},
      {.shape = BodyShape::circle(10), .density = -1},
      {.shape = BodyShape::circle(10), .bounce = INFINITY},
  };
  for (const auto& s : bad) EXPECT_FALSE(w.addBody(n, s));
  EXPECT_FALSE(w.addBody(nullptr, {.shape = BodyShape::circle(10)}));
  // The spec is good this time; it is the node's own position that can't be used, so addBody has
  // to check that too.
  n->x = NAN;
  EXPECT_FALSE(w.addBody(n, {.shape = BodyShape::circle(10)}));
  EXPECT_EQ(w.bodyCount(), 0u);
}

// ---------------------------------------------------------------- material

TEST_F(PhysicsTest, BouncyBallReboundsHigherThanADeadOne) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto bouncy = ball(300, 300, 20, "bouncy");
  auto dead = ball(600, 300, 20, "dead");
  ASSERT_TRUE(w.addBody(bouncy, {.shape = BodyShape::circle(20), .friction = 0, .bounce = 0.9f}));
  ASSERT_TRUE(w.addBody(dead, {.shape = BodyShape::circle(20), .friction = 0, .bounce = 0}));
  // A ball has landed once it has fallen and then stopped falling.
  struct Track {
    // Both flags are needed because a speed of zero or less also describes a ball that hasn't
    // begun to fall. Once `landed` is set it stays set, so the rebound is tracked to its top.
    bool fell = false, landed = false;
    float apex = 1e9f;  // smallest y after landing
  } tb, td;
  auto watch = [&](Track& t, const NodePtr& n) {
    float vy = w.getLinearVelocity(n).y;
    if (vy > 0) t.fell = true;
    if (t.fell && vy <= 0) t.landed = true;
    // y grows downward, so the highest point is the smallest y. The huge starting value gives way
    // to the first y seen after landing.
    if (t.landed) t.apex = std::min(t.apex, n->y);
  };
  for (int i = 0; i < 180; ++i) {
    w.step(kDt);
    watch(tb, bouncy);
    watch(td, dead);
  }
  float bouncyApex = tb.apex, deadApex = td.apex;
  bool bouncyLanded = tb.landed, deadLanded = td.landed;
  ASSERT_TRUE(bouncyLanded && deadLanded);
  // Dropped from 280 units above the rest height: 0.9 bounce gives back about 0.81 of it.
  EXPECT_LT(bouncyApex, 580 - 0.6f * 280);
  EXPECT_GT(deadApex, 578);
}

TEST_F(PhysicsTest, DensityGivesMassAndImpulsesActInNewtonSeconds) {
  PhysicsWorld w({.gravity = {0, 0}});
  auto light = ball(100, 100, 30, "light");  // 30 units = 1 m: area pi m^2
  auto heavy = ball(300, 100, 30, "heavy");
  ASSERT_TRUE(w.addBody(light, {.shape = BodyShape::circle(30), .density = 1}));
  ASSERT_TRUE(w.addBody(heavy, {.shape = BodyShape::circle(30), .density = 2}));
  EXPECT_NEAR(w.mass(light), 3.14159f, 0.01f);
  EXPECT_NEAR(w.mass(heavy), 6.28318f, 0.01f);

  ASSERT_TRUE(w.applyLinearImpulse(light, 10, 0));
  ASSERT_TRUE(w.applyLinearImpulse(heavy, 10, 0));
  // v = J / m = 10 / pi m/s = 95.5 units/s; twice the mass, half the speed.
  EXPECT_NEAR(w.getLinearVelocity(light).x, 95.49f, 0.1f);
  EXPECT_NEAR(w.getLinearVelocity(heavy).x, 47.75f, 0.1f);

  // A force acts for one step and is then cleared: 60 N for 1/60 s is 1 N*s.
  ASSERT_TRUE(w.applyForce(light, 0, 60));
  w.step(kDt);
  w.step(kDt);
  // 1 N*s on pi kg is 1 / pi m/s, about 9.55 units per second. The second step is what proves the
  // clearing: a force that stayed on would have doubled the speed.
  EXPECT_NEAR(w.getLinearVelocity(light).y, 30.f / 3.14159f, 0.05f);
}

// ---------------------------------------------------------------- sleeping

TEST_F(PhysicsTest, NeverSleepingBodiesStayAwake) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto sleepy = ball(300, 580, 20, "sleepy");
  auto awake = ball(600, 580, 20, "awake");
  ASSERT_TRUE(w.addBody(sleepy, {.shape = BodyShape::circle(20), .bounce = 0}));
  // Both balls start at rest on the floor and differ in sleepingAllowed alone, so the sleepy one
  // shows that three seconds are enough to fall asleep.
  ASSERT_TRUE(w.addBody(awake, {.shape = BodyShape::circle(20), .bounce = 0, .sleepingAllowed = false}));
  run(w, 3);
  EXPECT_FALSE(w.isAwake(sleepy));
  EXPECT_TRUE(w.isAwake(awake));

  // A world whose bodies never sleep keeps even a sleep-allowed body awake.
  PhysicsWorld never({.allowSleeping = false});
  floorAt(never, 600);
  auto b = ball(450, 580, 20, "b");
  ASSERT_TRUE(never.addBody(b, {.shape = BodyShape::circle(20), .bounce = 0}));
  run(never, 3);
  EXPECT_TRUE(never.isAwake(b));
}

TEST_F(PhysicsTest, GravityChangeWakesSleepingBodies) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto b = ball(300, 580, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20), .bounce = 0}));
  run(w, 3);
  ASSERT_FALSE(w.isAwake(b));
  // Box2D applies no gravity to a sleeping body, so without a wake-up the ball would stay at 580.
  // Awake, it rises about 147 units in the second, to around 433.
  w.setGravity(0, -9.8f);  // up
  run(w, 1);
  EXPECT_LT(b->y, 500);
}

// ---------------------------------------------------------------- stepping on the tick

void ticks(int n) {
  // Moves the engine clock on by one tick length at a time. Nothing here calls step(), so a world
  // moves just when its own start() has hooked it to the tick.
  for (int i = 0; i < n; ++i) tick(now() + kTickMs);
}

TEST_F(PhysicsTest, StartStepsOnEveryTickPauseHoldsStopClears) {
  PhysicsWorld w;
  auto b = ball(400, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20)}));
  ticks(10);
  EXPECT_EQ(b->y, 100);  // not started

  w.start();
  EXPECT_TRUE(w.running());
  ticks(30);  // half a second
  EXPECT_NEAR(b->y, 136.75f, 1.5f);

  w.pause();
  EXPECT_FALSE(w.running());
  // Compared for exact equality below: a paused world must not write to the node at all, not even
  // the same position with rounding error.
  float held = b->y;
  ticks(30);
  EXPECT_EQ(b->y, held);

  w.start();
  ticks(1);
  EXPECT_GT(b->y, held);

  // Pause keeps the bodies, so start() could carry on from where they were. Stop removes them,
  // while the node stays where it was last put.
  w.stop();
  EXPECT_EQ(w.bodyCount(), 0u);
  EXPECT_FALSE(w.running());
  held = b->y;
  ticks(10);
  EXPECT_EQ(b->y, held);
}

TEST_F(PhysicsTest, TheOwnersHideStopsTheStepping) {
  PhysicsWorld w;
  auto b = ball(400, 100, 20, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20)}));
  ContactLog log;
  {
    // What is registered while the scope is open belongs to "level". That covers the stepping
    // begun by start() as well as the contact listener, so cancelling the owner ends both.
    OwnerScope scope("level");
    w.start();
    w.addContactListener(log.handler());
  }
  ticks(5);
  ASSERT_GT(b->y, 100);
  cancelAllOwnedBy("level");
  EXPECT_FALSE(w.running());
  float held = b->y;
  ticks(10);
  EXPECT_EQ(b->y, held);

  w.start();  // started again by someone else
  EXPECT_TRUE(w.running());
  ticks(5);
  EXPECT_GT(b->y, held);
  // The cancelled registration is gone and the restart added a single new one. Two would mean that
  // the world was stepped twice a tick.
  EXPECT_EQ(listenerCount(), 1u);
}

TEST_F(PhysicsTest, DestroyedWorldLeavesNoListenerBehind) {
  // Made outside the block so that the node outlives the world. The ticks after the block would
  // call into a destroyed world if its listener were still registered.
  auto b = ball(400, 100, 20, "ball");
  {
    PhysicsWorld w;
    ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(20)}));
    w.start();
    w.start();  // starting twice registers once
    EXPECT_EQ(listenerCount(), 1u);
    ticks(2);
  }
  EXPECT_EQ(listenerCount(), 0u);
  float held = b->y;
  ticks(5);
  EXPECT_EQ(b->y, held);
}

TEST_F(PhysicsTest, ContactHandlersRunInTheirOwnersScope) {
  PhysicsWorld w;
  floorAt(w, 600);
  auto b = ball(400, 570, 25, "ball");
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(25)}));
  std::string seen = "unset";
  {
    // The scope is closed again before the world steps, so the handler can see "bubbles" just
    // because the owner was remembered at registration and put back for the call.
    OwnerScope scope("bubbles");
    w.addContactListener([&](const ContactEvent&) { seen = currentOwner(); });
  }
  // The ball starts 5 units above the floor and needs about 0.18 s to fall that far. Placed much
  // higher, it would not touch within these 12 steps and `seen` would stay "unset".
  run(w, 0.2f);
  EXPECT_EQ(seen, "bubbles");
}

}  // namespace

namespace {
// A fast small ball thrown at a thin static wall: with sub-stepping it is
// stopped, without it it passes through in one step. The overlay's slow, large
// bubbles turn sub-stepping off because it is the costliest part of their step.
class ContinuousPhysics : public ::testing::TestWithParam<bool> {};

TEST_P(ContinuousPhysics, DecidesWhetherAFastBodyCanPassAThinWall) {
  resetScheduler();
  bool continuous = GetParam();
  auto layer = Group::create();
  PhysicsWorld w({.gravity = {0, 0}, .continuous = continuous});
  auto wall = Rect::create(500, 300, 4, 400);
  layer->insert(wall);
  ASSERT_TRUE(w.addBody(wall, {.type = BodyType::Static, .shape = BodyShape::box(4, 400)}));
  auto b = Circle::create(100, 300, 3);
  layer->insert(b);
  ASSERT_TRUE(w.addBody(b, {.shape = BodyShape::circle(3), .bounce = 0}));
  // 50 units a step: more than the ball and the wall together, within Box2D's
  // largest move per step.
  w.setLinearVelocity(b, 3000, 0);
  // 20 steps of 50 units are 1000 units, so a ball that nothing stops ends far beyond the wall,
  // near 1100. One that is stopped stays left of the wall's centre at 500.
  for (int i = 0; i < 20; ++i) w.step(1.0f / 60);
  if (continuous) EXPECT_LT(b->x, 500);
  else EXPECT_GT(b->x, 500);
  resetScheduler();
}

INSTANTIATE_TEST_SUITE_P(OnOff, ContinuousPhysics, ::testing::Bool(), cmtest::ReadableName());
}  // namespace
