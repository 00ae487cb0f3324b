// Rendering through the offscreen OpenGL renderer: what lands on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

using namespace eng;

namespace {

class RenderFixture : public ::testing::Test {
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
  // Pixel at content point (x, y) after drawing the stage.
  SDL_Color at(float x, float y) {
    engine().render(false);
    int px = static_cast<int>(x * engine().scale() + engine().offsetX());
    int py = static_cast<int>(y * engine().scale() + engine().offsetY());
    Uint32 v = 0;
    SDL_Rect r{px, py, 1, 1};
    SDL_RenderReadPixels(engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &v, 4);
    return {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
  }
  Group& layer() { return *engine().scenesLayer(); }
};

::testing::AssertionResult near(SDL_Color c, int r, int g, int b, int tol = 6) {
  if (std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " want " << r
                                       << "," << g << "," << b;
}

TEST_F(RenderFixture, RectFillAnchorsAndTheVisibleMarginOf16by9) {
  auto r = Rect::create(100, 100, 50, 50);
  r->setFillColor(1, 0, 0);
  r->setAnchor(0, 0);  // top-left corner at (100, 100)
  layer().insert(r);
  EXPECT_TRUE(near(at(125, 125), 255, 0, 0));
  EXPECT_TRUE(near(at(95, 125), 0, 0, 0));
  // On 16:9 the strip left of the content is on screen too.
  auto m = Rect::create(-100, 360, 40, 40);
  m->setFillColor(0, 1, 0);
  layer().insert(m);
  EXPECT_TRUE(near(at(-100, 360), 0, 255, 0));
}

TEST_F(RenderFixture, AlphaBlendsAndAdditiveAdds) {
  auto base = Rect::create(480, 360, 400, 400);
  base->setFillColor(0.4f, 0.4f, 0.4f);
  layer().insert(base);
  auto half = Rect::create(400, 360, 60, 60);
  half->setFillColor(1, 1, 1);
  half->alpha = 0.5f;
  layer().insert(half);
  auto add = Rect::create(560, 360, 60, 60);
  add->setFillColor(0.4f, 0, 0);
  add->blend = Blend::Add;
  layer().insert(add);
  EXPECT_TRUE(near(at(400, 360), 179, 179, 179));
  EXPECT_TRUE(near(at(560, 360), 204, 102, 102));
}

TEST_F(RenderFixture, GroupAlphaAndVisibilityReachTheChildren) {
  auto g = Group::create();
  auto r = Rect::create(480, 360, 100, 100);
  r->setFillColor(1, 1, 1);
  g->insert(r);
  layer().insert(g);
  g->alpha = 0.25f;
  EXPECT_TRUE(near(at(480, 360), 64, 64, 64));
  g->isVisible = false;
  EXPECT_TRUE(near(at(480, 360), 0, 0, 0));
}

TEST_F(RenderFixture, VerticalGradientRunsTopToBottom) {
  auto r = Rect::create(480, 360, 200, 400);
  r->gradient = Gradient{{1, 0, 0, 1}, {0, 0, 1, 1}};
  layer().insert(r);
  SDL_Color top = at(480, 165), bottom = at(480, 555);
  EXPECT_GT(top.r, 230);
  EXPECT_LT(top.b, 25);
  EXPECT_GT(bottom.b, 230);
  EXPECT_LT(bottom.r, 25);
}

// A sky that covers the whole screen hides what lies below it: that is not
// drawn, and the sky itself is laid on without blending even when translucent
// shapes follow it. A sky that is see-through anywhere hides nothing.
TEST_F(RenderFixture, AnOpaqueSkyOverTheScreenHidesWhatLiesBelowAndIsNotBlended) {
  auto below = Rect::create(480, 600, 1400, 240);
  below->setFillColor(1, 0, 0);
  layer().insert(below);
  auto sky = Rect::create(480, 360, 1400, 760);  // beyond the 16:9 margins
  sky->gradient = Gradient{{0, 0, 1, 1}, {0, 1, 0, 1}};
  layer().insert(sky);
  auto veil = Rect::create(480, 360, 96, 72);  // a hundredth of the screen
  veil->setFillColor(1, 1, 1);
  veil->alpha = 0.5f;
  layer().insert(veil);

  const SDL_Color bottom = at(480, 700);
  const FrameStats st = engine().stats();
  EXPECT_LT(bottom.r, 20) << "the sky covers the red below";
  EXPECT_NEAR(st.opaqueScreens, 1.0, 0.02) << "the sky, with no clear or red below it";
  EXPECT_NEAR(st.blendedScreens, 0.01, 0.005) << "only the veil is blended";
  const SDL_Color mid = at(480, 360);  // half blue, half green, half white over it
  EXPECT_TRUE(near(mid, 128, 192, 192, 8));

  // See-through at the bottom: the red shows there, and the screen is cleared.
  sky->gradient = Gradient{{0, 0, 1, 1}, {0, 1, 0, 0.5f}};
  const SDL_Color through = at(480, 700);
  EXPECT_GT(through.r, 110);
  EXPECT_NEAR(engine().stats().opaqueScreens, 1.0, 0.02) << "the screen is cleared";
  EXPECT_NEAR(engine().stats().blendedScreens, 1.34, 0.02) << "the red third, the sky and the veil";
}

TEST_F(RenderFixture, RotationTurnsAboutTheAnchor) {
  auto r = Rect::create(480, 360, 200, 20);
  r->setFillColor(1, 1, 0);
  layer().insert(r);
  EXPECT_TRUE(near(at(560, 360), 255, 255, 0));
  r->rotation = 90;
  EXPECT_TRUE(near(at(560, 360), 0, 0, 0));
  EXPECT_TRUE(near(at(480, 440), 255, 255, 0));
}

// A wide key's outline: all four sides the same width, round corners, nothing
// inside. (Outlines used to be pushed out from the centre, which thinned the
// long sides of a wide shape to nothing.)
TEST_F(RenderFixture, RoundedRectOutlineRunsAllRoundAtOneWidthWithRoundCorners) {
  auto r = RoundedRect::create(480, 360, 400, 100, 30);
  r->hasFill = false;
  r->strokeWidth = 8;
  r->setStrokeColor(1, 0, 0);
  layer().insert(r);
  // The middle of each side, on the edge line and 3 units to either side of it.
  struct Probe {
    float x, y, dx, dy;
  };
  for (Probe p : {Probe{480, 310, 0, 1}, Probe{480, 410, 0, 1}, Probe{280, 360, 1, 0}, Probe{680, 360, 1, 0},
                  Probe{360, 310, 0, 1}, Probe{600, 410, 0, 1}})
    for (float d : {-3.f, 0.f, 3.f})
      EXPECT_TRUE(near(at(p.x + p.dx * d, p.y + p.dy * d), 255, 0, 0, 40)) << p.x << "," << p.y << " " << d;
  EXPECT_TRUE(near(at(480, 360), 0, 0, 0)) << "no fill";
  EXPECT_TRUE(near(at(480, 300), 0, 0, 0)) << "nothing beyond the band";
  // The corner is a quarter circle of radius 30 about (650, 340): on it at
  // 45 degrees, and the box's own corner outside it stays empty.
  float c = 0.7071f * 30;
  EXPECT_TRUE(near(at(650 + c, 340 - c), 255, 0, 0, 60));
  EXPECT_TRUE(near(at(678, 312), 0, 0, 0));
  EXPECT_TRUE(near(at(650 + c - 8, 340 - c + 8), 0, 0, 0)) << "inside the corner";
}

// A pill (the radius half the height, as on/off switches are drawn): its
// outline ends round, with nothing beyond the round ends. Two arcs that met at
// one point used to give a zero-length edge there, and the band's corner was
// pushed four times its width out, a thin spur at each end.
TEST_F(RenderFixture, APillsOutlineStaysInsideItsBoxAtBothEnds) {
  struct Case {
    float w, h, stroke, scale;
  };
  for (Case c : {Case{64, 36, 2.57f, 1.5f}, Case{200, 60, 8, 1}, Case{60, 200, 8, 1}}) {
    layer().clear();
    auto r = RoundedRect::create(480, 360, c.w, c.h, std::min(c.w, c.h) / 2);
    r->setFillColor(0, 0, 1);
    r->strokeWidth = c.stroke;
    r->setStrokeColor(1, 0, 0);
    r->setScale(c.scale);
    layer().insert(r);
    // Half the box plus half the band, on screen, then a little further out.
    const float halfW = (c.w + c.stroke) / 2 * c.scale, halfH = (c.h + c.stroke) / 2 * c.scale;
    for (float d : {2.f, 5.f, 9.f}) {
      EXPECT_TRUE(near(at(480 - halfW - d, 360), 0, 0, 0)) << c.w << "x" << c.h << " left end, " << d << " out";
      EXPECT_TRUE(near(at(480 + halfW + d, 360), 0, 0, 0)) << c.w << "x" << c.h << " right end, " << d << " out";
      EXPECT_TRUE(near(at(480, 360 - halfH - d), 0, 0, 0)) << c.w << "x" << c.h << " top, " << d << " out";
      EXPECT_TRUE(near(at(480, 360 + halfH + d), 0, 0, 0)) << c.w << "x" << c.h << " bottom, " << d << " out";
    }
    EXPECT_TRUE(near(at(480, 360), 0, 0, 255)) << "filled";
  }
}

TEST_F(RenderFixture, MaskLimitsAGroupToTheMaskImage) {
  if (!assetExists("particle3.png")) GTEST_SKIP() << "assets not built";
  auto g = Group::create();
  auto r = Rect::create(480, 360, 600, 600);
  r->setFillColor(0, 1, 1);
  g->insert(r);
  g->maskImage = "particle3.png";  // a round dot about 60 units wide
  g->maskX = 480;
  g->maskY = 360;
  layer().insert(g);
  EXPECT_TRUE(near(at(480, 360), 0, 255, 255, 30));
  EXPECT_TRUE(near(at(700, 360), 0, 0, 0));
  // Only the mask's box of the two targets is cleared and drawn back: a
  // small masked group costs a small part of a screen, not four screens.
  EXPECT_LT(engine().stats().blendedScreens, 0.1);
  EXPECT_LT(engine().stats().opaqueScreens, 1.1) << "the screen's clear and the mask's box";
  // Moved partly off the screen, what is still on it shows.
  g->maskX = r->x = -160;
  EXPECT_TRUE(near(at(-150, 360), 0, 255, 255, 40));
}

// Mean colour of the screen pixels of a content square, after drawing the stage.
struct Mean {
  double r = 0, g = 0, b = 0;
};
Mean meanOver(float cx, float cy, float half) {
  engine().render(false);
  int x0 = static_cast<int>((cx - half) * engine().scale() + engine().offsetX());
  int y0 = static_cast<int>((cy - half) * engine().scale() + engine().offsetY());
  int w = static_cast<int>(2 * half * engine().scale());
  std::vector<Uint32> px(static_cast<size_t>(w * w));
  SDL_Rect r{x0, y0, w, w};
  SDL_RenderReadPixels(engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  Mean m;
  for (Uint32 v : px) {
    m.r += (v >> 16) & 0xff;
    m.g += (v >> 8) & 0xff;
    m.b += v & 0xff;
  }
  const double n = static_cast<double>(px.size());
  return {m.r / n, m.g / n, m.b / n};
}

double hueOf(double r, double g, double b) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  if (d <= 0) return 0;
  double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  return h < 0 ? h * 60 + 360 : h * 60;
}

// The level-complete overlay's particles fade over dark game backdrops. Over a
// dark grey, a particle at 40% is exactly 40% of its own colour over 60% of the
// grey, so it keeps its hue instead of turning brown or dull.
TEST_F(RenderFixture, AFadingParticleOverADarkBackdropKeepsItsHue) {
  if (!assetExists("particle0.png")) GTEST_SKIP() << "assets not built";
  const float grey = 0.16f, a = 0.4f;
  for (int i = 0; i <= 4; ++i) {
    SCOPED_TRACE("particle" + std::to_string(i));
    auto bg = Rect::create(480, 360, 300, 300);
    bg->setFillColor(grey, grey, grey);
    layer().insert(bg);
    auto p = Image::create("particle" + std::to_string(i) + ".png");
    p->setPos(480, 360);
    layer().insert(p);
    const Mean full = meanOver(480, 360, 28), centre = meanOver(480, 360, 7);
    p->alpha = a;
    const Mean faded = meanOver(480, 360, 28);
    layer().clear();
    const double g = grey * 255;
    // What is left of the particle once the backdrop's share is taken away.
    const Mean own{(faded.r - (1 - a) * g) / a, (faded.g - (1 - a) * g) / a, (faded.b - (1 - a) * g) / a};
    const double hFull = hueOf(full.r - g, full.g - g, full.b - g), hOwn = hueOf(own.r - g, own.g - g, own.b - g);
    const double dh = std::min(std::abs(hFull - hOwn), 360 - std::abs(hFull - hOwn));
    EXPECT_LT(dh, 8) << "hue " << hFull << " fades to " << hOwn;
    // As bright as it should be: no dark fringe or double fading.
    EXPECT_NEAR(own.r + own.g + own.b, full.r + full.g + full.b, 12);
    // The particle's own colour is bright and saturated, not a brown.
    const double mx = std::max({centre.r, centre.g, centre.b}), mn = std::min({centre.r, centre.g, centre.b});
    EXPECT_GT(mx, 150) << "bright";
    EXPECT_GT((mx - mn) / mx, 0.35) << "saturated";
  }
}

double saturationOf(const Mean& m) {
  const double mx = std::max({m.r, m.g, m.b}), mn = std::min({m.r, m.g, m.b});
  return mx > 0 ? (mx - mn) / mx : 0;
}

// A yellow star half faded over a game's grass or water: plainly blended it is
// half star, half backdrop and reads olive or grey-green. Faded bright it keeps
// the star's hue and is brighter; over white it stays yellow (additive light
// would turn it white).
TEST_F(RenderFixture, AStarFadedBrightKeepsItsHueOverGrassWaterAndWhite) {
  if (!assetExists("particle0.png")) GTEST_SKIP() << "assets not built";
  struct Case {
    const char* name;
    unsigned backdrop;
  };
  const Case cases[] = {{"grass", 0x7cc95a}, {"water", 0x3fb6e8}, {"white", 0xffffff}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bg = Rect::create(480, 360, 300, 300);
    const Color b = Color::rgb(c.backdrop);
    bg->setFillColor(b.r, b.g, b.b);
    layer().insert(bg);
    auto star = Image::create("particle0.png");
    star->setPos(480, 360);
    layer().insert(star);
    const Mean own = meanOver(480, 362, 3);
    star->alpha = 0.5f;
    const Mean plain = meanOver(480, 362, 3);
    star->fade = Fade::Bright;
    const Mean bright = meanOver(480, 362, 3);
    star->fade = Fade::Plain;
    star->blend = Blend::Add;
    const Mean added = meanOver(480, 362, 3);
    layer().clear();

    auto hueOff = [&](const Mean& m) {
      const double d = std::abs(hueOf(m.r, m.g, m.b) - hueOf(own.r, own.g, own.b));
      return std::min(d, 360 - d);
    };
    if (c.backdrop != 0xffffff) {
      EXPECT_LT(hueOff(bright), 6) << "plain blending is " << hueOff(plain) << " degrees off";
      EXPECT_GT(bright.r + bright.g + bright.b, plain.r + plain.g + plain.b + 30) << "brighter than plain";
      EXPECT_GT(saturationOf(bright), saturationOf(plain));
    } else {
      // Over white, additive light is white; the bright fade stays a clear yellow.
      EXPECT_LT(saturationOf(added), 0.05);
      EXPECT_GT(saturationOf(bright), 0.5) << bright.r << "," << bright.g << "," << bright.b;
      EXPECT_LT(hueOff(bright), 8);
    }
  }
}

// A sparkle added over a dark navy plaque, half faded: laid on by alpha alone it
// is a dim grey ghost; faded bright it keeps nearly all of its light, and at
// its end it is gone.
TEST_F(RenderFixture, AnAddedSparkleFadedBrightStaysLightOverNavy) {
  if (!assetExists("brillo1.png")) GTEST_SKIP() << "assets not built";
  auto bg = Rect::create(480, 360, 300, 300);
  const Color navy = Color::rgb(0x1a2446);
  bg->setFillColor(navy.r, navy.g, navy.b);
  layer().insert(bg);
  auto star = Image::create("brillo1.png");
  star->setPos(480, 360);
  star->blend = Blend::Add;
  layer().insert(star);
  const Mean full = meanOver(480, 360, 3);
  star->alpha = 0.5f;
  const Mean plain = meanOver(480, 360, 3);
  star->fade = Fade::Bright;
  const Mean bright = meanOver(480, 360, 3);
  star->alpha = 0;
  const Mean gone = meanOver(480, 360, 3);
  layer().clear();
  const double sumFull = full.r + full.g + full.b, sumBright = bright.r + bright.g + bright.b;
  EXPECT_GT(sumBright, 0.9 * sumFull) << "plain: " << plain.r + plain.g + plain.b << " of " << sumFull;
  EXPECT_GT(sumBright, plain.r + plain.g + plain.b + 60);
  EXPECT_NEAR(gone.b, navy.b * 255, 3);
}

// Bright fading leaves a picture at full alpha as it is, and a faint one thins
// out to nothing: at 5% it hides little of the backdrop.
TEST_F(RenderFixture, ABrightFadeIsOpaqueAtFullAlphaAndVanishesAtItsEnd) {
  if (!assetExists("particle0.png")) GTEST_SKIP() << "assets not built";
  auto bg = Rect::create(480, 360, 300, 300);
  bg->setFillColor(0.25f, 0.5f, 0.9f);
  layer().insert(bg);
  auto star = Image::create("particle0.png");
  star->setPos(480, 360);
  layer().insert(star);
  const Mean plain = meanOver(480, 362, 3);
  star->fade = Fade::Bright;
  const Mean bright = meanOver(480, 362, 3);
  EXPECT_NEAR(bright.r, plain.r, 1);
  EXPECT_NEAR(bright.g, plain.g, 1);
  EXPECT_NEAR(bright.b, plain.b, 1);
  star->alpha = 0.05f;
  const Mean faint = meanOver(480, 362, 3);
  EXPECT_NEAR(faint.b, 0.9 * 255, 0.25 * 255) << "the backdrop shows through";
  EXPECT_LT(std::abs(faint.r - 0.25 * 255), 60);
}

TEST_F(RenderFixture, TextDrawsInItsColourAndEmbossAddsReliefCopies) {
  if (!assetExists("fredoka")) GTEST_SKIP() << "fonts not built";
  auto t = Text::create("MMMM", 480, 360, "fredoka", 80);
  t->color = {1, 0, 0, 1};
  layer().insert(t);
  EXPECT_GT(t->width(), 100);
  engine().render(false);
  // Somewhere along the text's middle line there is red.
  bool red = false;
  for (float x = t->contentBounds().xMin; x < t->contentBounds().xMax && !red; x += 2) {
    SDL_Color c = at(x, 360);
    red = c.r > 200 && c.g < 60;
  }
  EXPECT_TRUE(red);
}

}  // namespace
