// Touch dispatch and the scene manager's life cycle, on the engine without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"
#include "engine/input/touch.h"
#include "engine/platform/engine.h"
#include "engine/ui/button.h"
#include "tests/support/param_names.h"

using namespace eng;

namespace {

// Gives each test a freshly started engine and shuts it down afterwards. engine() hands out shared
// state, so nodes, scenes or touch focus left by one test would otherwise be there in the next.
// Without a renderer the tests need no window.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.noRenderer = true;
    cfg.screenW = 1280;
    cfg.screenH = 720;
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with an
    // engine that did not start.
    ASSERT_TRUE(engine().init(cfg));
    // The count lives outside the fixture, so it is zeroed here for the tests that later compare
    // it with 0.
    resetLateCallbacks();
  }
  void TearDown() override { engine().shutdown(); }
  GroupPtr layer() { return engine().scenesLayer(); }
};

// Adds a rectangle whose handler logs "name:phase" and answers with claim. x and y are the centre:
// 100, 100 with size 100 covers 50..150. Later calls on the same parent put their rectangle above
// the earlier ones. The log is kept as a bare pointer, so it must outlive the last touch sent to
// the node.
std::shared_ptr<Rect> touchRect(Group& parent, float x, float y, float w, float h, std::vector<std::string>* log,
                                const std::string& name, bool claim = true) {
  auto r = Rect::create(x, y, w, h);
  r->name = name;
  // name and claim are copied because the handler runs long after this function's parameters are
  // gone.
  r->onTouch = [log, name, claim](const TouchEvent& e) {
    log->push_back(name + ":" + phaseName(e.phase));
    return claim;
  };
  parent.insert(r);
  return r;
}

TEST_F(EngineFixture, TopmostNodeGetsTheTouchFirstAndClaimsIt) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  touchRect(*g, 100, 100, 100, 100, &log, "below");
  touchRect(*g, 120, 100, 100, 100, &log, "above");
  // At x = 110 the touch lies in both boxes, 50..150 and 70..170. The log therefore shows who was
  // asked first, and that a claim ends the search.
  engine().touch(TouchPhase::Began, 110, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"above:began"}));
}

// Two small controls 60 wide, 10 apart, over a backdrop: each takes a finger's
// width of touches, a touch on either's picture is its own even inside the
// other's grown box, a touch in the gap goes to the nearer one, and the
// backdrop keeps what lies beyond both boxes.
struct MarginCase {
  float x, y;
  const char* taker;
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.x << "," << c.y; }

class TouchMargins : public EngineFixture, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(TouchMargins, GoToTheNearestControlAndNeverOverAnotherControlsPicture) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  touchRect(*g, 480, 360, 960, 720, &log, "backdrop");
  auto left = touchRect(*g, 300, 300, 60, 40, &log, "left");    // x 270..330
  auto right = touchRect(*g, 370, 300, 60, 40, &log, "right");  // x 340..400, drawn above
  left->touchMin = right->touchMin = kFingerTouch;
  engine().touch(TouchPhase::Began, GetParam().x, GetParam().y);
  EXPECT_EQ(log, (std::vector<std::string>{std::string(GetParam().taker) + ":began"}));
}

INSTANTIATE_TEST_SUITE_P(
    Points, TouchMargins,
    ::testing::Values(MarginCase{300, 300, "left"},    // on its picture
                      MarginCase{328, 300, "left"},    // on its picture, inside the box of the one above
                      MarginCase{342, 300, "right"},   // on its picture, inside the left one's box
                      MarginCase{333, 300, "left"},    // in the gap, nearer the left one
                      MarginCase{338, 300, "right"},   // in the gap, nearer the right one
                      MarginCase{300, 345, "left"},    // below the picture, in its grown box
                      MarginCase{255, 300, "left"},    // left of it, in its grown box
                      MarginCase{300, 352, "backdrop"},  // past the box
                      MarginCase{600, 300, "backdrop"}));

TEST_F(EngineFixture, UnclaimedTouchFallsThroughToTheNodeBelow) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  touchRect(*g, 100, 100, 100, 100, &log, "below");
  // With claim false the handler still runs and logs, but its answer passes the touch on to the
  // next node under the same point.
  touchRect(*g, 120, 100, 100, 100, &log, "above", false);
  engine().touch(TouchPhase::Began, 110, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"above:began", "below:began"}));
}

TEST_F(EngineFixture, HiddenAndTransparentNodesAreSkippedUnlessHitTestable) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  auto hidden = touchRect(*g, 100, 100, 100, 100, &log, "hidden");
  hidden->isVisible = false;
  auto clear = touchRect(*g, 100, 100, 100, 100, &log, "clear");
  clear->alpha = 0;
  engine().touch(TouchPhase::Began, 100, 100);
  EXPECT_TRUE(log.empty());
  // The flag lifts the rule about alpha 0. The clear node is above the hidden one and claims the
  // touch, so the search ends there.
  clear->isHitTestable = true;
  engine().touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"clear:began"}));
}

TEST_F(EngineFixture, FocusSendsEveryLaterPhaseToTheFocusedNodeWhereverTheFingerGoes) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  auto a = touchRect(*g, 100, 100, 50, 50, &log, "a");
  touchRect(*g, 400, 100, 50, 50, &log, "b");
  // Replaces the logging handler of touchRect. Focus is taken at Began and is bound to that
  // touch's id, so the phases that follow with the same id go to this node without a hit test.
  a->onTouch = [&](const TouchEvent& e) {
    log.push_back(std::string("a:") + phaseName(e.phase));
    if (e.phase == TouchPhase::Began) engine().touches().setFocus(a.get(), e.id);
    return true;
  };
  engine().touch(TouchPhase::Began, 100, 100);
  // 400, 100 is the centre of b, so without the focus this move would be logged by b.
  engine().touch(TouchPhase::Moved, 400, 100);
  engine().touch(TouchPhase::Ended, 400, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
  // The focus ends with the touch.
  engine().touch(TouchPhase::Began, 400, 100);
  EXPECT_EQ(log.back(), "b:began");
}

TEST_F(EngineFixture, RotatedAndScaledNodesAreHitByTheirScreenBox) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  // A child point p lands at 200 + 2p across and 2p down. The rectangle's own box of 40..60 thus
  // becomes 280..320 by 80..120.
  g->x = 200;
  g->setScale(2);
  touchRect(*g, 50, 50, 20, 20, &log, "r");  // content box 280..320 x 80..120
  engine().touch(TouchPhase::Began, 250, 100);
  EXPECT_TRUE(log.empty());
  // Five units inside the far corner at 320, 120, which hits only if both the group's position and
  // its scale are applied.
  engine().touch(TouchPhase::Began, 315, 115);
  EXPECT_EQ(log, (std::vector<std::string>{"r:began"}));
}

TEST_F(EngineFixture, HandlerMayRemoveItsOwnNode) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  std::weak_ptr<Rect> weak;
  {
    // The strong pointer ends with this block. From then on the tree keeps the node alive, so
    // removing it must destroy it.
    auto r = touchRect(*g, 100, 100, 50, 50, &log, "r");
    weak = r;
    // Captures the weak pointer. A strong one would make the node own itself through its own
    // handler, and weak would never expire.
    r->onTouch = [&log, &weak](const TouchEvent&) {
      log.push_back("removing");
      // The locked pointer ends with this if statement, while the handler has yet to return. The
      // dispatch must therefore keep the node alive until its handler is done.
      if (auto s = weak.lock()) s->removeSelf();
      return true;
    };
  }
  engine().touch(TouchPhase::Began, 100, 100);
  EXPECT_TRUE(weak.expired());
  engine().touch(TouchPhase::Began, 100, 100);
  // The second touch finds nothing at that point, so the log stays at one entry.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(EngineFixture, ButtonActsOnReleaseOverItOnly) {
  int presses = 0, releases = 0;
  ButtonSpec s;
  s.defaultFile = "missing-image.png";
  // The size is given outright, so the touch points below do not depend on the dimensions of a
  // picture.
  s.width = 100;
  s.height = 60;
  s.onPress = [&](const std::string&) { ++presses; };
  s.onRelease = [&](const std::string&) { ++releases; };
  auto b = ImageButton::create(s);
  b->x = 300;
  b->y = 300;
  layer()->insert(b);
  engine().touch(TouchPhase::Began, 300, 300);
  EXPECT_TRUE(b->pressed());
  // Far off the button: it loses its pressed look but keeps the touch, as the next events show.
  engine().touch(TouchPhase::Moved, 600, 300);
  EXPECT_FALSE(b->pressed());
  engine().touch(TouchPhase::Ended, 600, 300);
  // onPress counts the Began, so it has run even though this touch ended elsewhere without a
  // release.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 0);
  engine().touch(TouchPhase::Began, 300, 300);
  engine().touch(TouchPhase::Moved, 600, 300);
  // Coming back over the button before lifting arms it again, so this second touch does count as a
  // release.
  engine().touch(TouchPhase::Moved, 310, 310);
  engine().touch(TouchPhase::Ended, 310, 310);
  EXPECT_EQ(releases, 1);
}

TEST_F(EngineFixture, ButtonIgnoresATouchThatBeganElsewhereAndLetsItThrough) {
  std::vector<std::string> log;
  auto g = layer()->add(Group::create());
  // What lies under the button: a catcher of touches over the whole area.
  touchRect(*g, 480, 360, 960, 720, &log, "below");
  int presses = 0, releases = 0;
  ButtonSpec s;
  s.defaultFile = "missing-image.png";
  s.overFile = "missing-over.png";
  s.width = 100;
  s.height = 60;
  s.onPress = [&](const std::string&) { ++presses; };
  s.onRelease = [&](const std::string&) { ++releases; };
  auto b = ImageButton::create(s);
  b->setPos(300, 300);
  g->insert(b);

  // Down beside the button, slid onto it in small steps, lifted on it.
  engine().touch(TouchPhase::Began, 500, 300);
  for (float x = 480; x >= 300; x -= 20) {
    engine().touch(TouchPhase::Moved, x, 300);
    EXPECT_FALSE(b->pressed()) << "at " << x;
  }
  engine().touch(TouchPhase::Ended, 300, 300);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(b->pressed());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "below:ended") << "the touch went on to what lies below";
  EXPECT_EQ(std::count(log.begin(), log.end(), "below:moved"), 10);

  // A second finger that lifts on the button while the first holds it down
  // leaves it to the first, whose release acts.
  log.clear();
  engine().touch(TouchPhase::Began, 300, 300, 1);
  engine().touch(TouchPhase::Began, 600, 300, 2);
  engine().touch(TouchPhase::Moved, 310, 300, 2);
  engine().touch(TouchPhase::Ended, 310, 300, 2);
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(b->pressed());
  engine().touch(TouchPhase::Ended, 300, 300, 1);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

// ---- scenes ----

std::vector<std::string> g_events;

// Writes every life cycle call to g_events as the scene's name and the step. The log is a global
// because the manager makes the scenes through a factory that is given no test data.
class Recorder : public Scene {
 public:
  int counter = 0;  // run state: survives recycling
  void create(Group& view) override {
    g_events.push_back(name() + " create");
    // Covers the whole content area but has no touch handler, so touches pass through it. The
    // overlay tests depend on that.
    auto r = Rect::create(480, 360, 960, 720);
    view.insert(r);
    // At 100 seconds the timer is still pending in nearly every test. The scene never cancels it
    // itself, so a timer that disappears was cancelled by the manager's hide step.
    timerAfter(100000, [](int) {});  // something for the hide step to cancel
  }
  void show(Phase p) override { g_events.push_back(name() + (p == Phase::Will ? " show will" : " show did")); }
  void hide(Phase p) override { g_events.push_back(name() + (p == Phase::Will ? " hide will" : " hide did")); }
  void destroy() override { g_events.push_back(name() + " destroy"); }
};

class SceneFixture : public EngineFixture {
 protected:
  void SetUp() override {
    // The engine must be running before scenes can be registered with it, so the base class goes
    // first.
    EngineFixture::SetUp();
    g_events.clear();
    for (const char* n : {"a", "b", "over"})
      engine().scenes().registerScene(n, [] { return std::make_unique<Recorder>(); });
  }
};

TEST_F(SceneFixture, LifeCycleOrderWithRecycling) {
  auto& m = engine().scenes();
  ASSERT_TRUE(m.gotoScene("a"));
  g_events.clear();
  // The new view is built and both "will" steps run inside this call. The "did" steps and the old
  // scene's destroy wait for the end of the fade.
  ASSERT_TRUE(m.gotoScene("b", Effect::Fade, 500));
  EXPECT_EQ(g_events, (std::vector<std::string>{"b create", "a hide will", "b show will"}));
  EXPECT_TRUE(m.transitioning());
  // A little more than the 500 ms fade, so that the tick which ends it is included.
  engine().advance(520);
  EXPECT_EQ(g_events, (std::vector<std::string>{"b create", "a hide will", "b show will", "a hide did", "a destroy",
                                                "b show did"}));
  EXPECT_EQ(m.find("a")->view(), nullptr);  // recycled
  EXPECT_EQ(layer()->numChildren(), 1u);
  // The scene object lives on; the view is built again at the next entry.
  static_cast<Recorder*>(m.find("a"))->counter = 7;
  g_events.clear();
  // Without an effect the change is complete on return. "a create" comes first again because the
  // view was thrown away, while the counter shows that the scene object was not.
  m.gotoScene("a");
  EXPECT_EQ(g_events.front(), "a create");
  EXPECT_EQ(static_cast<Recorder*>(m.find("a"))->counter, 7);
}

TEST_F(SceneFixture, TouchesAreBlockedDuringATransition) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  int hits = 0;
  auto r = Rect::create(480, 360, 960, 720);
  r->onTouch = [&](const TouchEvent&) { return ++hits, true; };
  // The top layer does not belong to either scene, so a missed touch here is due to the transition
  // and not to a hidden view.
  engine().topLayer()->insert(r);
  m.gotoScene("b", Effect::Fade, 300);
  engine().touch(TouchPhase::Began, 480, 360);
  EXPECT_EQ(hits, 0);
  engine().advance(400);
  engine().touch(TouchPhase::Began, 480, 360);
  EXPECT_EQ(hits, 1);
}

TEST_F(SceneFixture, HideCancelsWhatTheSceneStartedAndNothingRunsLate) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  size_t timersWithA = timerCount();
  EXPECT_GE(timersWithA, 1u);
  m.gotoScene("b");
  // The counts match because both scenes start the same timer: one was cancelled as the other
  // began.
  EXPECT_EQ(timerCount(), timersWithA);  // a's timer gone, b's started
  // Twice the timer's 100 seconds, so a timer of scene a that had survived would have fired by now
  // and been counted as late.
  engine().advance(200000);
  EXPECT_EQ(lateCallbacks(), 0);
}

TEST_F(SceneFixture, ModalOverlayBlocksTouchesBelowAndIsRebuiltAtEachShowing) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  int below = 0;
  auto r = Rect::create(480, 360, 200, 200);
  r->onTouch = [&](const TouchEvent&) { return ++below, true; };
  // Put straight into the view of scene a, under the overlay. Its box is 380..580 by 260..460.
  m.current()->view()->insert(r);
  g_events.clear();
  m.showOverlay("over", true, Effect::Fade, 200);
  engine().advance(250);
  EXPECT_EQ(g_events, (std::vector<std::string>{"over create", "over show will", "over show did"}));
  EXPECT_EQ(m.overlayName(), "over");
  engine().touch(TouchPhase::Began, 480, 360);
  // The overlay's rectangle has no handler, so it is the modal flag that stops this touch.
  EXPECT_EQ(below, 0);
  g_events.clear();
  m.hideOverlay(Effect::Fade, 200);
  engine().advance(250);
  EXPECT_EQ(g_events, (std::vector<std::string>{"over hide will", "over hide did", "over destroy"}));
  EXPECT_EQ(m.overlayName(), "");
  EXPECT_EQ(engine().overlayLayer()->numChildren(), 0u);
  engine().touch(TouchPhase::Began, 480, 360);
  EXPECT_EQ(below, 1);
  // The scene below was never hidden.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a hide will"), 0);
}

TEST_F(SceneFixture, AModalOverlayThatStartsToFadeOutLetsTheSceneBelowHaveTheTouches) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  std::vector<std::string> log;
  touchRect(*m.current()->view(), 480, 360, 200, 200, &log, "below");
  m.showOverlay("over", true, Effect::Fade, 300);
  // The overlay's own touchable piece, over the scene's: it holds the touches
  // that begin on it.
  auto piece = touchRect(*m.overlay()->view(), 480, 360, 100, 100, &log, "overlay");
  piece->onTouch = [&log, p = piece.get()](const TouchEvent& e) {
    log.push_back(std::string("overlay:") + phaseName(e.phase));
    if (e.phase == TouchPhase::Began) engine().touches().setFocus(p, e.id);
    return true;
  };
  engine().advance(350);
  engine().touch(TouchPhase::Began, 480, 360);
  engine().touch(TouchPhase::Ended, 480, 360);
  engine().touch(TouchPhase::Began, 400, 300);
  engine().touch(TouchPhase::Ended, 400, 300);
  EXPECT_EQ(log, (std::vector<std::string>{"overlay:began", "overlay:ended"})) << "modal at rest";
  // A finger holds the overlay's piece as the fade out begins.
  engine().touch(TouchPhase::Began, 480, 360, 3);
  log.clear();
  m.hideOverlay(Effect::Fade, 1000);
  // From the first moment of the fade to its last, the scene below answers.
  for (double wait : {300.0, 600.0, 200.0}) {
    engine().touch(TouchPhase::Began, 480, 360);
    engine().touch(TouchPhase::Ended, 480, 360);
    engine().advance(wait);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"below:began", "below:ended", "below:began", "below:ended", "below:began",
                                           "below:ended"}));
  EXPECT_EQ(m.overlayName(), "");
  // The finger that held the overlay's piece lifts: the leaving overlay hears nothing.
  engine().touch(TouchPhase::Ended, 480, 360, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "overlay:ended"), 0);
  engine().advance(500);
  EXPECT_EQ(engine().overlayLayer()->numChildren(), 0u);
}

TEST_F(SceneFixture, NonModalOverlayLetsTouchesThrough) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  int below = 0;
  auto r = Rect::create(480, 360, 200, 200);
  r->onTouch = [&](const TouchEvent&) { return ++below, true; };
  m.current()->view()->insert(r);
  m.showOverlay("over", false);
  engine().touch(TouchPhase::Began, 10, 10);  // outside the overlay's own rect? it covers all: use its touch-free area
  // The point 10, 10 misses r's box of 380..580 by 260..460, so the count stays 0 whatever the
  // overlay does.
  EXPECT_EQ(below, 0);
  engine().touch(TouchPhase::Began, 480, 360);
  // The overlay's rect has no handler, so the touch reaches the scene below.
  EXPECT_EQ(below, 1);
}

TEST_F(SceneFixture, ChangingSceneClosesTheOverlayAndUnknownScenesChangeNothing) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  m.showOverlay("over");
  // An unknown name is refused before anything is touched: both the scene and its overlay stay as
  // they were.
  EXPECT_FALSE(m.gotoScene("nowhere"));
  EXPECT_EQ(m.currentName(), "a");
  EXPECT_EQ(m.overlayName(), "over");
  m.gotoScene("b");
  EXPECT_EQ(m.overlayName(), "");
  EXPECT_EQ(m.currentName(), "b");
}

TEST_F(SceneFixture, ASecondChangeDuringATransitionFinishesTheFirst) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  m.gotoScene("b", Effect::Fade, 1000);
  engine().advance(100);
  // Comes 100 ms into a 1000 ms fade and goes back to the scene that is still leaving. The first
  // change has to be completed at once, or two views would be left in the layer.
  m.gotoScene("a", Effect::Fade, 1000);
  engine().advance(1100);
  EXPECT_EQ(m.currentName(), "a");
  EXPECT_EQ(layer()->numChildren(), 1u);
  EXPECT_FALSE(m.transitioning());
}

// ---- letterbox ----

struct Screen {
  // Screen size in pixels.
  int w, h;
  // Expected visible size in content units. The 960 x 720 area is scaled to fit, and the longer
  // side shows more. For 2340 x 1080 the scale is min(2340 / 960, 1080 / 720) = 1.5, which gives
  // 1560 x 720.
  float visW, visH;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Screen.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Screen& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class LetterboxTest : public ::testing::TestWithParam<Screen> {};

TEST_P(LetterboxTest, ContentAreaIsCentredAndVisibleEdgesFollow) {
  Screen s = GetParam();
  EngineConfig cfg;
  cfg.noRenderer = true;
  cfg.screenW = s.w;
  cfg.screenH = s.h;
  // Starts the engine itself instead of using EngineFixture, because the screen size differs for
  // each parameter.
  ASSERT_TRUE(engine().init(cfg));
  Bounds v = engine().visibleContent();
  EXPECT_NEAR(v.xMax - v.xMin, s.visW, 0.5);
  EXPECT_NEAR(v.yMax - v.yMin, s.visH, 0.5);
  // Centred on both axes.
  EXPECT_NEAR(v.xMin + v.xMax, 960, 0.5);
  // The sum of two opposite edges is twice the centre, so 960 and 720 stand for 480 and 360. On
  // the 2340 x 1080 screen the x edges are -300 and 1260.
  EXPECT_NEAR(v.yMin + v.yMax, 720, 0.5);
  // The content's corners map inside the screen.
  Vec2 c = engine().screenToContent(s.w / 2.f, s.h / 2.f);
  EXPECT_NEAR(c.x, 480, 0.5);
  EXPECT_NEAR(c.y, 360, 0.5);
  // The checks above are EXPECTs, which do not leave the function, so the shutdown is reached even
  // when one of them fails.
  engine().shutdown();
}

INSTANTIATE_TEST_SUITE_P(Screens, LetterboxTest,
                         ::testing::Values(Screen{1024, 768, 960, 720}, Screen{1280, 720, 1280, 720},
                                           Screen{1920, 1080, 1280, 720}, Screen{2340, 1080, 1560, 720},
                                           Screen{960, 960, 960, 960}), cmtest::ReadableName());

}  // namespace

namespace {
TEST(NodeTree, ChildHeldBeyondItsGroupIsDetachedWhenTheGroupGoes) {
  auto g = eng::Group::create();
  auto c = g->add(eng::Group::create());
  // Drops the test's hold on the group while c keeps the child alive. The child's link to its
  // parent has to be cleared at this moment, or it would point at a destroyed group.
  g.reset();
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_TRUE(c->removed());
  c->removeSelf();  // must not touch the destroyed group
  EXPECT_EQ(c->findOwnerTag(), "");
}
}  // namespace

namespace {

// A scene change held by the platform (the web page fetching the scene's
// files): nothing of the new scene is made until it resumes, touches are
// blocked meanwhile, and a later change replaces the held one.
TEST_F(SceneFixture, AHeldChangeWaitsForResumeWithTouchesBlocked) {
  auto& m = engine().scenes();
  m.gotoScene("a");
  std::vector<std::pair<std::string, std::function<void()>>> asked;
  std::set<std::string> present;
  m.holdChange = [&](const std::string& name, std::function<void()> resume) {
    if (present.count(name)) return false;
    asked.emplace_back(name, std::move(resume));
    return true;
  };
  g_events.clear();
  EXPECT_TRUE(m.gotoScene("b"));
  EXPECT_TRUE(g_events.empty()) << "the held scene was made";
  EXPECT_EQ(m.currentName(), "a");
  EXPECT_TRUE(m.changeHeld());
  EXPECT_TRUE(engine().touches().blocked);
  // Its files arrive: the change is made as asked.
  present.insert("b");
  ASSERT_EQ(asked.size(), 1u);
  asked[0].second();
  EXPECT_EQ(m.currentName(), "b");
  EXPECT_FALSE(m.changeHeld());
  EXPECT_FALSE(engine().touches().blocked);
  EXPECT_EQ(g_events.front(), "b create");
  // A resume called twice changes nothing more.
  g_events.clear();
  asked[0].second();
  EXPECT_TRUE(g_events.empty());

  // Held for "a", then a change to "over" whose files are there goes ahead;
  // the late resume of "a" is dropped.
  asked.clear();
  present = {"over"};
  m.gotoScene("a");
  EXPECT_TRUE(m.changeHeld());
  m.gotoScene("over");
  EXPECT_EQ(m.currentName(), "over");
  EXPECT_FALSE(m.changeHeld());
  EXPECT_FALSE(engine().touches().blocked);
  asked[0].second();
  EXPECT_EQ(m.currentName(), "over");
  m.holdChange = nullptr;
}

}  // namespace
