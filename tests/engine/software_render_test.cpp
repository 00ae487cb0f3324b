// SDL's software renderer: triangles reaching far outside the target, and
// screen-sized ones over large pictures, are cut and split before they reach
// it (its integer arithmetic overflows on them and reads outside the picture).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/render/draw.h"

using namespace eng;

namespace {

double areaOf(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  return std::abs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                  (b.position.y - a.position.y) * (c.position.x - a.position.x)) / 2;
}

// The texture coordinate the input triangle gives at a point (the output must
// sample the picture exactly where the input would).
SDL_FPoint uvAt(const SDL_Vertex* t, float x, float y) {
  const auto &a = t[0].position, &b = t[1].position, &c = t[2].position;
  const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  const float l0 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
  const float l1 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
  const float l2 = 1 - l0 - l1;
  return {l0 * t[0].tex_coord.x + l1 * t[1].tex_coord.x + l2 * t[2].tex_coord.x,
          l0 * t[0].tex_coord.y + l1 * t[1].tex_coord.y + l2 * t[2].tex_coord.y};
}

struct Case {
  const char* what;
  SDL_Vertex tri[3];
  SoftwareLimits lim;
  double shownArea;  // of the triangle inside the target; -1: counted pixel by pixel
};

SDL_Vertex v(float x, float y, float u, float w) { return {{x, y}, {255, 255, 255, 255}, {u, w}}; }

TEST(SoftwareTriangles, CutToTheTargetSplitSmallSameSampling) {
  const Case cases[] = {
      {"inside and small: unchanged", {v(10, 10, 0, 0), v(60, 10, 1, 0), v(10, 60, 0, 1)}, {1280, 720, 64, 64}, 1250},
      // The splash's turned sky: corners a screen away on every side.
      {"far outside on all sides", {v(-485, -953, 0, 0), v(1765, 290, 1, 0), v(521, 1486, 0, 1)}, {1280, 720, 1856, 1963}, -1},
      // Inside the target, but its area times its texel rows overflows.
      {"screen-sized over a large page", {v(231, 0, 0.14f, 0.15f), v(1280, 590, 0.78f, 0.8f), v(0, 590, 0.006f, 0.8f)},
       {1280, 720, 1660, 902}, 1280.0 * 590 / 2},
      {"wholly outside: nothing", {v(-500, -500, 0, 0), v(-100, -500, 1, 0), v(-500, -100, 0, 1)}, {1280, 720, 64, 64}, 0},
      {"a fill as wide as a wide phone", {v(0, 0, 0, 0), v(2340, 0, 0, 0), v(0, 1080, 0, 0)}, {2340, 1080, 0, 0}, 2340.0 * 1080 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SDL_Vertex> in(c.tri, c.tri + 3), out;
    std::vector<int> idx = {0, 1, 2}, outIdx;
    softwareTriangles(in, idx, c.lim, out, outIdx);
    ASSERT_EQ(outIdx.size() % 3, 0u);
    double total = 0;
    for (size_t t = 0; t < outIdx.size(); t += 3) {
      const SDL_Vertex &a = out[outIdx[t]], &b = out[outIdx[t + 1]], &d = out[outIdx[t + 2]];
      const double area = areaOf(a, b, d);
      total += area;
      double texel = 256;
      for (const SDL_Vertex* p : {&a, &b, &d}) {
        EXPECT_GE(p->position.x, -0.01f);
        EXPECT_LE(p->position.x, c.lim.targetW + 0.01f);
        EXPECT_GE(p->position.y, -0.01f);
        EXPECT_LE(p->position.y, c.lim.targetH + 0.01f);
        const SDL_FPoint want = uvAt(c.tri, p->position.x, p->position.y);
        EXPECT_NEAR(p->tex_coord.x, want.x, 1e-3);
        EXPECT_NEAR(p->tex_coord.y, want.y, 1e-3);
        if (c.lim.texW > 0) texel = std::max({texel, p->tex_coord.x * c.lim.texW + 1.0, p->tex_coord.y * c.lim.texH + 1.0});
      }
      // SDL's doubled fixed-point area times a texel coordinate stays far below 2^31.
      EXPECT_LT(8 * (area + 1) * texel, 2147483648.0);
    }
    if (c.shownArea >= 0) EXPECT_NEAR(total, c.shownArea, c.shownArea * 1e-4 + 0.5);
    else {
      // Pixel centres inside the triangle and the target: the area shown.
      long inside = 0;
      for (int y = 0; y < c.lim.targetH; ++y)
        for (int x = 0; x < c.lim.targetW; ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          auto side = [&](const SDL_FPoint& a, const SDL_FPoint& b) {
            return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
          };
          const float s0 = side(c.tri[0].position, c.tri[1].position), s1 = side(c.tri[1].position, c.tri[2].position),
                      s2 = side(c.tri[2].position, c.tri[0].position);
          inside += (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
        }
      EXPECT_NEAR(total, static_cast<double>(inside), 0.002 * inside + 4000);
    }
  }
}

// The app's own drawing through SDL's software renderer: a large picture,
// scaled and turned far past the screen, as the splash draws its sky.
TEST(SoftwareRenderer, DrawsAPictureTurnedFarPastTheScreen) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setAssetRoot(CM_ASSET_DIR);
  EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  ASSERT_TRUE(engine().init(cfg));
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(engine().renderer(), &info), 0);
  EXPECT_STREQ(info.name, "software");
  auto sky = Image::create("logo/fondo1.png");
  sky->setPos(480, 360);
  sky->setScale(2.5f);
  sky->rotation = 30;
  engine().scenesLayer()->insert(sky);
  for (int i = 0; i < 3; ++i) engine().render(false);
  // The picture covers the whole screen: no pixel left black, not even along
  // the edges where its triangles were cut.
  std::vector<Uint32> px(1280 * 720);
  ASSERT_EQ(SDL_RenderReadPixels(engine().renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 1280 * 4), 0);
  int black = 0;
  for (Uint32 p : px) black += (p & 0xffffff) == 0;
  EXPECT_EQ(black, 0) << "pixels the picture left uncovered";
  engine().shutdown();
  unsetenv("SDL_RENDER_DRIVER");
}

}  // namespace
