// Groups drawn as one picture: a figure that fades as a whole, and a scene view
// that a transition zooms and fades as the screen shows it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/timer.h"
#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/skeleton/skeleton.h"

using namespace eng;

namespace {

struct Pixel {
  int r = 0, g = 0, b = 0;
};

class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    setAssetRoot(CM_ASSET_DIR);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = 1280;
    cfg.screenH = 720;
    ASSERT_TRUE(engine().init(cfg));
  }
  void TearDown() override { engine().shutdown(); }
  // The whole screen after drawing the stage.
  std::vector<Uint32> screen() {
    engine().render(false);
    std::vector<Uint32> px(static_cast<size_t>(engine().screenW() * engine().screenH()));
    SDL_RenderReadPixels(engine().renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), engine().screenW() * 4);
    return px;
  }
  Pixel at(const std::vector<Uint32>& px, float x, float y) {
    int sx = static_cast<int>(x * engine().scale() + engine().offsetX());
    int sy = static_cast<int>(y * engine().scale() + engine().offsetY());
    Uint32 v = px[static_cast<size_t>(sy * engine().screenW() + sx)];
    return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
  }
  Pixel at(float x, float y) { return at(screen(), x, y); }
};

::testing::AssertionResult near(Pixel c, int r, int g, int b, int tol = 6) {
  if (std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << c.r << "," << c.g << "," << c.b << " want " << r << "," << g << ","
                                       << b;
}

std::shared_ptr<Rect> rect(float x, float y, float w, float h, float r, float g, float b) {
  auto q = Rect::create(x, y, w, h);
  q->setFillColor(r, g, b);
  return q;
}

// A red square half covered by a white one, in a group at half alpha over black.
TEST_F(Compose, AGroupThatFadesAsAWholeHidesWhatItsOwnPiecesCover) {
  struct Case {
    Group::Compose mode;
    Pixel overlap;  // where white covers red
  };
  // One by one, the red shows through the half-faded white; as a whole, only the white.
  for (const Case& c : {Case{Group::Compose::None, {191, 128, 128}}, Case{Group::Compose::Whole, {128, 128, 128}}}) {
    auto g = Group::create();
    g->compose = c.mode;
    g->insert(rect(400, 360, 200, 200, 1, 0, 0));
    g->insert(rect(500, 360, 200, 200, 1, 1, 1));
    g->alpha = 0.5f;
    engine().scenesLayer()->insert(g);
    auto px = screen();
    EXPECT_TRUE(near(at(px, 450, 360), c.overlap.r, c.overlap.g, c.overlap.b)) << static_cast<int>(c.mode);
    EXPECT_TRUE(near(at(px, 350, 360), 128, 0, 0)) << "red alone";
    EXPECT_TRUE(near(at(px, 580, 360), 128, 128, 128)) << "white alone";
    // Opaque, the group draws as it always did.
    g->alpha = 1;
    EXPECT_TRUE(near(at(450, 360), 255, 255, 255));
    g->removeSelf();
  }
}

TEST_F(Compose, AFadingParentFadesAWholeGroupAsOnePictureToo) {
  auto parent = Group::create();
  auto g = parent->add(Group::create());
  g->compose = Group::Compose::Whole;
  g->insert(rect(400, 360, 200, 200, 0, 0, 1));
  g->insert(rect(500, 360, 200, 200, 0, 1, 0));
  parent->alpha = 0.25f;
  engine().scenesLayer()->insert(parent);
  EXPECT_TRUE(near(at(450, 360), 0, 64, 0));
}

TEST_F(Compose, ACharacterFadingOutShowsNoneOfItsJoints) {
  auto data = readSkeletonData("koala/koala.json", 1.f);
  if (!data) GTEST_SKIP() << "characters not built";
  Skeleton sk(data);
  sk.setToSetupPose();
  sk.updateWorldTransform();
  const GroupPtr& fig = sk.group();
  fig->setPos(480, 600);
  auto backdrop = rect(480, 360, 2000, 1000, 0, 0, 0);
  engine().scenesLayer()->insert(backdrop);
  engine().scenesLayer()->insert(fig);
  Bounds b = fig->contentBounds();
  ASSERT_GT(b.xMax - b.xMin, 50);
  auto full = screen();
  fig->alpha = 0.5f;
  auto half = screen();
  // Over black, a figure faded as one picture is its opaque look at half
  // strength everywhere, the places where its parts overlap included.
  int checked = 0, off = 0;
  for (float y = b.yMin; y < b.yMax; y += 3)
    for (float x = b.xMin; x < b.xMax; x += 3) {
      Pixel f = at(full, x, y), h = at(half, x, y);
      if (f.r + f.g + f.b < 60) continue;
      ++checked;
      if (std::abs(h.r - f.r / 2) > 4 || std::abs(h.g - f.g / 2) > 4 || std::abs(h.b - f.b / 2) > 4) ++off;
    }
  EXPECT_GT(checked, 500);
  EXPECT_EQ(off, 0) << "of " << checked << " pixels of the figure";
}

// A scene whose view fills the visible area with blue and parks a green
// square outside the screen, the way scenes park what comes in later.
class ParkedScene : public Scene {
 public:
  void create(Group& view) override {
    Bounds v = engine().visibleContent();
    view.insert(rect((v.xMin + v.xMax) / 2, (v.yMin + v.yMax) / 2, v.xMax - v.xMin, v.yMax - v.yMin, 0, 0, 1));
    view.insert(rect(1400, 360, 200, 200, 0, 1, 0));
    view.insert(rect(-500, 360, 200, 200, 0, 1, 0));
  }
};

TEST_F(Compose, AZoomTransitionShowsTheSceneAsTheScreenShowsItAndNothingParkedAroundIt) {
  auto& m = engine().scenes();
  m.registerScene("from", [] { return std::make_unique<ParkedScene>(); });
  m.registerScene("to", [] { return std::make_unique<ParkedScene>(); });
  ASSERT_TRUE(m.gotoScene("from"));
  ASSERT_TRUE(m.gotoScene("to", Effect::ZoomInOutFade, 500));
  // Three quarters through (22 ticks): the incoming view at about half size and alpha.
  engine().advance(375);
  ASSERT_TRUE(m.transitioning());
  auto px = screen();
  Pixel centre = at(px, 480, 360);
  EXPECT_LT(centre.r + centre.g, 10);
  EXPECT_GT(centre.b, 90);
  EXPECT_LT(centre.b, 150);
  // Where the parked squares land at that size: black, as all around the
  // shrunk picture of the screen.
  for (float x : {900.f, 940.f, 10.f, 40.f}) EXPECT_TRUE(near(at(px, x, 360), 0, 0, 0)) << x;
  EXPECT_TRUE(near(at(px, 480, 100), 0, 0, 0)) << "above the picture";
  engine().advance(200);
  EXPECT_FALSE(m.transitioning());
  // At rest the view is drawn directly and fills the screen.
  EXPECT_TRUE(near(at(1100, 700), 0, 0, 255));
}

// The scene leaving in a transition is drawn from the picture it gave as the
// transition began: what changes in it afterwards does not show.
TEST_F(Compose, ALeavingSceneIsShownAsItWasLeft) {
  auto& m = engine().scenes();
  m.registerScene("from", [] { return std::make_unique<ParkedScene>(); });
  m.registerScene("to", [] { return std::make_unique<ParkedScene>(); });
  ASSERT_TRUE(m.gotoScene("from"));
  Group* leaving = m.current()->view();
  ASSERT_TRUE(m.gotoScene("to", Effect::ZoomInOutFade, 1000));
  engine().advance(50);
  screen();  // the first frame of the transition takes the picture
  leaving->insert(rect(480, 360, 300, 300, 1, 0, 0));
  engine().advance(50);
  ASSERT_TRUE(m.transitioning());
  const Pixel centre = at(480, 360);
  EXPECT_LT(centre.r, 10) << "the red square came after the picture";
  EXPECT_GT(centre.b, 100);
}

// A red square half covered by a white one.
class OverlapScene : public Scene {
 public:
  void create(Group& view) override {
    view.insert(rect(450, 360, 200, 200, 1, 0, 0));
    view.insert(rect(550, 360, 200, 200, 1, 1, 1));
  }
};

// The first scene fading in with only black below it is drawn whole under a
// black veil: the same pixels as when it is faded as a picture of its own
// (where the white square covers the red one, no red shows through), without
// a screen-sized picture cleared and laid on.
TEST_F(Compose, TheFirstSceneFadingInOverBlackLooksAsFadedAsOnePictureAtLessCost) {
  std::vector<Uint32> px[2];
  double cleared[2] = {0, 0};
  int draws[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (k == 1) {
      engine().shutdown();
      EngineConfig cfg;
      cfg.headless = true;
      cfg.screenW = 1280;
      cfg.screenH = 720;
      ASSERT_TRUE(engine().init(cfg));
    }
    auto& m = engine().scenes();
    m.registerScene("first", [] { return std::make_unique<OverlapScene>(); });
    m.blackBelow = k == 1;
    ASSERT_TRUE(m.gotoScene("first", Effect::Fade, 300));
    engine().advance(150);
    ASSERT_TRUE(m.transitioning());
    px[k] = screen();
    cleared[k] = engine().stats().opaqueScreens;
    draws[k] = engine().stats().drawCalls;
  }
  const Pixel red = at(px[1], 380, 360), both = at(px[1], 520, 360), white = at(px[1], 620, 360);
  EXPECT_GT(red.r, 60);
  EXPECT_LT(red.r, 200);
  EXPECT_LT(red.g, 5);
  EXPECT_TRUE(near(both, white.r, white.g, white.b, 2)) << "red shows through the white square";
  int worst = 0;
  for (size_t i = 0; i < px[0].size(); ++i)
    for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((px[0][i] >> sh) & 255) - int((px[1][i] >> sh) & 255)));
  EXPECT_LE(worst, 2);
  EXPECT_LT(cleared[1], cleared[0] - 0.9) << "no screen-sized picture cleared";
  EXPECT_LT(draws[1], draws[0]) << "nor laid on";
}

// A blue backdrop over the whole screen under the red and white squares.
class BackdropScene : public OverlapScene {
 public:
  void create(Group& view) override {
    Bounds v = engine().visibleContent();
    view.insert(rect((v.xMin + v.xMax) / 2, (v.yMin + v.yMax) / 2, v.xMax - v.xMin, v.yMax - v.yMin, 0, 0, 1));
    OverlapScene::create(view);
  }
};

// A fade between two scenes goes through black: each half shows one view over
// the black backdrop alone. Darkened as it is drawn, each looks as faded as one
// picture (the white square hides the red one), without a screen-sized picture
// laid on blended: the leaving one's picture is laid on unblended.
TEST_F(Compose, AFadeBetweenScenesThroughBlackLooksAsFadedAsOnePictureAtLessCost) {
  struct Half {
    const char* what;
    double at;  // ms into the 500 ms fade
  };
  for (const Half& h : {Half{"the leaving scene", 150}, Half{"the coming scene", 375}}) {
    std::vector<Uint32> px[2];
    double blended[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      engine().shutdown();
      EngineConfig cfg;
      cfg.headless = true;
      cfg.screenW = 1280;
      cfg.screenH = 720;
      ASSERT_TRUE(engine().init(cfg));
      auto& m = engine().scenes();
      m.registerScene("from", [] { return std::make_unique<BackdropScene>(); });
      m.registerScene("to", [] { return std::make_unique<OverlapScene>(); });
      ASSERT_TRUE(m.gotoScene("from"));
      engine().advance(20);
      screen();
      m.blackBelow = k == 1;
      ASSERT_TRUE(m.gotoScene("to", Effect::Fade, 500));
      engine().advance(h.at - 40);
      screen();  // the leaving view's picture is taken on the first frame
      engine().advance(40);
      ASSERT_TRUE(m.transitioning());
      px[k] = screen();
      blended[k] = engine().stats().blendedScreens;
    }
    const Pixel red = at(px[1], 380, 360), both = at(px[1], 520, 360), white = at(px[1], 620, 360);
    EXPECT_GT(red.r, 40) << h.what;
    EXPECT_LT(red.r, 200) << h.what;
    EXPECT_TRUE(near(both, white.r, white.g, white.b, 2)) << h.what << ": red shows through the white square";
    int worst = 0;
    for (size_t i = 0; i < px[0].size(); ++i)
      for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((px[0][i] >> sh) & 255) - int((px[1][i] >> sh) & 255)));
    EXPECT_LE(worst, 2) << h.what;
    EXPECT_LT(blended[1], blended[0] - 0.9) << h.what << ": no screen-sized picture laid on blended";
  }
}

// A half-white veil over the screen with a white square over it.
class VeilScene : public Scene {
 public:
  VeilScene() { veilsBelow = true; }
  void create(Group& view) override {
    Bounds v = engine().visibleContent();
    auto veil = Rect::create((v.xMin + v.xMax) / 2, (v.yMin + v.yMax) / 2, v.xMax - v.xMin, v.yMax - v.yMin);
    veil->setFillColor(1, 1, 1, 0.5f);
    veil->freezesBelow = true;
    view.insert(veil);
    view.insert(rect(100, 100, 50, 50, 1, 1, 1));
  }
};

// Below the veil of an overlay at rest the screen is one opaque picture, the
// same as drawn anew; what changes under the veil shows again as soon as the
// overlay starts to leave, and what lies above the veil stays live.
// The parked scene with the veiling overlay come to rest over it: the
// parked scene's view, or null when either would not show.
Group* veilOverParked() {
  auto& m = engine().scenes();
  m.registerScene("below", [] { return std::make_unique<ParkedScene>(); });
  m.registerScene("veil", [] { return std::make_unique<VeilScene>(); });
  if (!m.gotoScene("below") || !m.showOverlay("veil", true, Effect::Fade, 200)) return nullptr;
  engine().advance(300);
  return m.transitioning() ? nullptr : m.current()->view();
}

TEST_F(Compose, BelowAVeilingOverlayTheScreenStaysAsItWasUntilTheOverlayLeaves) {
  auto& m = engine().scenes();
  Group* below = veilOverParked();
  ASSERT_NE(below, nullptr);
  EXPECT_TRUE(near(at(480, 360), 128, 128, 255)) << "blue under the half-white veil, as the picture is taken";
  below->insert(rect(480, 360, 300, 300, 1, 0, 0));
  EXPECT_TRUE(near(at(480, 360), 128, 128, 255)) << "frozen below the veil";
  EXPECT_TRUE(near(at(100, 100), 255, 255, 255)) << "what is above the veil is drawn";
  EXPECT_NEAR(engine().stats().opaqueScreens, 1, 0.01) << "one opaque picture: no clear, nothing below";
  EXPECT_LT(engine().stats().blendedScreens, 0.05) << "only the square is blended";
  m.overlay()->view()->insert(rect(700, 500, 40, 40, 0, 1, 0));
  EXPECT_TRUE(near(at(700, 500), 0, 255, 0)) << "what comes above the veil shows at once";
  m.hideOverlay(Effect::Fade, 200);
  engine().advance(20);
  const Pixel leaving = at(480, 360);
  EXPECT_GT(leaving.r - leaving.b, 100) << "drawn anew while the overlay leaves, under the fading veil";
  engine().advance(300);
  EXPECT_TRUE(near(at(480, 360), 255, 0, 0));
  EXPECT_TRUE(near(at(100, 100), 0, 0, 255)) << "the overlay is gone";
}

// A second veil in the overlay (a question over it) freezes everything under
// itself, the first veil and what lies on it included. Its picture is drawn
// on the one kept through the first veil, and that one is kept meanwhile:
// neither its coming nor its going draws the scene below anew.
TEST_F(Compose, ALaterVeilFreezesWhatLiesOnTheFirstAndTheFirstPictureOutlastsIt) {
  auto& m = engine().scenes();
  Group* below = veilOverParked();
  ASSERT_NE(below, nullptr);
  EXPECT_TRUE(near(at(480, 360), 128, 128, 255));
  below->insert(rect(480, 360, 300, 300, 1, 0, 0));
  Group* over = m.overlay()->view();
  auto question = Group::create();
  auto second = rect(480, 360, 2000, 2000, 0, 0, 0);
  second->fill.a = 0.5f;
  second->freezesBelow = true;
  question->insert(second);
  question->insert(rect(900, 600, 40, 40, 1, 1, 0));
  over->insert(question);
  EXPECT_TRUE(near(at(480, 360), 64, 64, 128)) << "blue under both veils: the scene below is not drawn anew";
  EXPECT_TRUE(near(at(100, 100), 128, 128, 128)) << "the square on the first veil is under the second";
  EXPECT_TRUE(near(at(900, 600), 255, 255, 0)) << "above the second veil";
  EXPECT_NEAR(engine().stats().opaqueScreens, 1, 0.01);
  over->insert(rect(100, 100, 50, 50, 1, 0, 0));
  over->moveToFront(question.get());
  EXPECT_TRUE(near(at(100, 100), 128, 128, 128)) << "a change on the first veil waits under the second";
  question->removeSelf();
  EXPECT_TRUE(near(at(100, 100), 255, 0, 0)) << "on the first veil, drawn anew";
  EXPECT_TRUE(near(at(480, 360), 128, 128, 255)) << "below it, the picture kept";
  EXPECT_NEAR(engine().stats().opaqueScreens, 1, 0.01);
}

// While a veiling overlay fades in or out, the scene below stays as it was
// (one opaque picture), the veil beyond what lies on it is a plain faded
// rectangle, and only the box of what lies on the veil is composed: the same
// pixels as the overlay faded as one picture, for far fewer blended pixels.
TEST_F(Compose, AVeilingOverlayFadesItsVeilPlainlyAndComposesOnlyWhatLiesOnIt) {
  auto& m = engine().scenes();
  m.registerScene("below", [] { return std::make_unique<ParkedScene>(); });
  m.registerScene("veil", [] { return std::make_unique<VeilScene>(); });
  ASSERT_TRUE(m.gotoScene("below"));
  engine().advance(20);
  screen();
  for (const char* way : {"coming", "leaving"}) {
    if (std::string(way) == "coming") ASSERT_TRUE(m.showOverlay("veil", true, Effect::Fade, 200));
    else m.hideOverlay(Effect::Fade, 200);
    engine().advance(20);
    screen();  // the pictures are taken on the first frame
    engine().advance(80);
    ASSERT_TRUE(m.transitioning()) << way;
    Group* view = m.find("veil")->view();
    ASSERT_NE(view, nullptr);
    const float a = view->alpha;
    ASSERT_GT(a, 0.2f);
    ASSERT_LT(a, 0.8f);
    auto px = screen();
    const int veiled = static_cast<int>(std::lround(255 * a * 0.5f)), square = static_cast<int>(std::lround(255 * a));
    EXPECT_TRUE(near(at(px, 480, 360), veiled, veiled, 255, 2)) << way << ": the veil far from the square";
    EXPECT_TRUE(near(at(px, 100, 100), square, square, 255, 2)) << way << ": the square, faded as one with the veil";
    for (float x : {128.f, 131.f, 135.f, 139.f, 143.f})
      EXPECT_TRUE(near(at(px, x, 100), veiled, veiled, 255, 2)) << way << ": the veil beside the square at " << x;
    EXPECT_LT(engine().stats().blendedScreens, 1.05) << way << ": the veil once, the square's box twice";
    EXPECT_LT(engine().stats().opaqueScreens, 1.1) << way << ": the scene below laid on as one picture";
    engine().advance(300);
    screen();
  }
}

// A scene frozen for an overlay's fade is drawn as it is when the fade
// starts, even when no frame was drawn since the last fade that froze it.
TEST_F(Compose, TheSceneBelowAFadingOverlayIsTakenAnewForEachFade) {
  auto& m = engine().scenes();
  m.registerScene("below", [] { return std::make_unique<ParkedScene>(); });
  m.registerScene("veil", [] { return std::make_unique<VeilScene>(); });
  ASSERT_TRUE(m.gotoScene("below"));
  engine().advance(20);
  ASSERT_TRUE(m.showOverlay("veil", true, Effect::Fade, 200));
  engine().advance(60);
  screen();
  engine().advance(300);
  m.hideOverlay(Effect::Fade, 200);
  engine().advance(60);
  screen();
  engine().advance(300);  // no frame drawn from here on
  m.current()->view()->insert(rect(480, 360, 300, 300, 1, 0, 0));
  ASSERT_TRUE(m.showOverlay("veil", true, Effect::Fade, 200));
  engine().advance(60);
  const Pixel p = at(480, 360);
  EXPECT_GT(p.r - p.b, 60) << "the red square under the fading veil";
}

// A reduced-resolution layer lays back only the part of its picture where its
// pictures lie: the same pixels as the whole picture stretched over the
// screen, for the box's pixels.
TEST_F(Compose, AReducedLayerLaysBackOnlyTheBoxOfWhatItHolds) {
  auto backdrop = rect(480, 360, 2000, 2000, 0, 0, 1);
  engine().scenesLayer()->insert(backdrop);
  auto layer = Group::create();
  layer->resolution = 0.5f;
  auto square = rect(300, 200, 60, 60, 1, 1, 0);
  square->fill.a = 0.5f;
  layer->insert(square);
  engine().scenesLayer()->insert(layer);
  auto px = screen();
  const double blended = engine().stats().blendedScreens;
  EXPECT_TRUE(near(at(px, 300, 200), 128, 128, 128, 2)) << "the half-yellow square over blue";
  EXPECT_TRUE(near(at(px, 300, 320), 0, 0, 255, 0)) << "blue beside it";
  EXPECT_LT(blended, 0.05) << "the square's box laid back, not the screen";
  // Its edge lies where the whole picture would lay it: a column across the
  // square's left edge, the same with the layer a screen wide.
  std::vector<Pixel> edge;
  for (float x = 262; x <= 282; x += 1) edge.push_back(at(px, x, 200));
  auto wide = rect(480, 700, 2000, 10, 1, 1, 1);
  wide->fill.a = 0.01f;
  layer->insert(wide);  // the layer now reaches across the screen
  auto px2 = screen();
  for (size_t i = 0; i < edge.size(); ++i) {
    const Pixel p = at(px2, 262 + static_cast<float>(i), 200);
    EXPECT_TRUE(near(p, edge[i].r, edge[i].g, edge[i].b, 0)) << "at x " << 262 + i;
  }
}

}  // namespace
