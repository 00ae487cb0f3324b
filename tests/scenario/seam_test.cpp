// Pictures laid as two copies side by side meet without a seam, rendered
// headless: the splash's two sky copies through its fade-in and the first
// second of its scroll, the jumps' backdrop copies while the race scrolls
// them, and the train's two track copies. The columns where one copy's edge
// meets the other's look like their neighbours (no outline stroke at a
// picture's edge, no missing sleeper, no gap).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/saved.h"
#include "app/shell.h"
#include "boot/scenes.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "tests/support/app_runner.h"
#include "tests/support/launch.h"
#include "tests/support/game_session.h"

namespace {

eng::Node* findNamed(eng::Node* n, const std::string& name) {
  if (!n) return nullptr;
  if (n->name == name) return n;
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (auto& c : g->children())
      if (auto* f = findNamed(c.get(), name)) return f;
  return nullptr;
}
void allNamed(eng::Node* n, const std::string& name, std::vector<eng::Node*>& out) {
  if (!n) return;
  if (n->name == name) out.push_back(n);
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (auto& c : g->children()) allNamed(c.get(), name, out);
}

// The mean of each colour channel down each column of a band of rows.
struct Band {
  int w = 0, rows = 0;
  std::vector<Uint32> px;
  std::vector<double> column(int x) const {
    double c[3] = {0, 0, 0};
    for (int y = 0; y < rows; ++y) {
      const Uint32 v = px[static_cast<size_t>(y * w + x)];
      c[0] += (v >> 16) & 255;
      c[1] += (v >> 8) & 255;
      c[2] += v & 255;
    }
    return {c[0] / rows, c[1] / rows, c[2] / rows};
  }
};
// The frame rendered now, its pixel rows top to top + rows.
Band readRows(int w, int top, int rows) {
  Band b;
  b.w = w;
  b.rows = rows;
  if (b.rows <= 0) return b;
  b.px.resize(static_cast<size_t>(w * b.rows));
  eng::engine().render(false);
  SDL_Rect r{0, top, w, b.rows};
  if (SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, b.px.data(), w * 4) != 0) b.rows = 0;
  return b;
}
// The rendered rows of content y0 to y1.
Band readBand(int w, float y0, float y1) {
  const float scale = eng::engine().scale(), offY = eng::engine().offsetY();
  const int top = static_cast<int>(std::ceil(y0 * scale + offY));
  return readRows(w, top, static_cast<int>(std::floor(y1 * scale + offY)) - top);
}
// A seam is a column (or two) within reach of x that stands out from the
// ones beside it.
void expectNoSeam(const Band& b, int j, double tolerance, const std::string& where, int reach = 3) {
  for (int x = j - reach; x <= j + reach; ++x) {
    const auto l = b.column(x - 1), m = b.column(x), r = b.column(x + 1);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_LT(std::abs(2 * m[ch] - l[ch] - r[ch]), tolerance) << where << ", column " << x << ", channel " << ch;
  }
}

struct Screen {
  int w, h;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class Seam : public ::testing::TestWithParam<Screen> {
 protected:
  void TearDown() override { cmtest::endRun(); }
  // Launches the app on a headless screen with a renderer; false when there
  // is no renderer.
  bool launch() {
    const Screen s = GetParam();
    cmtest::prepareRun(3);
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = s.w;
    cfg.screenH = s.h;
    EXPECT_TRUE(cmtest::launchApp(cfg, cmtest::scratchDir("seam")));
    return eng::engine().renderer() != nullptr;
  }
};

class SplashSeam : public Seam {};

TEST_P(SplashSeam, TheSkyCopiesMeetWithoutASeamDuringTheFadeInAndTheScroll) {
  const Screen s = GetParam();
  if (!launch()) GTEST_SKIP() << "no renderer";
  int checked = 0;
  for (double t = 50; t <= 1200; t += 50) {
    eng::engine().advance(50);
    auto* scene = eng::engine().scenes().current();
    ASSERT_NE(scene, nullptr);
    eng::Node* skyB = scene->view() ? findNamed(scene->view(), "skyB") : nullptr;
    ASSERT_NE(skyB, nullptr);
    const float join = skyB->contentBounds().xMin * eng::engine().scale() + eng::engine().offsetX();
    const int j = static_cast<int>(std::floor(join));
    if (j < 4 || j > s.w - 5) continue;
    // The sky above the logo and the glows: rows of the top fifth of the screen.
    const Band b = readRows(s.w, 0, s.h / 5);
    ASSERT_GT(b.rows, 0);
    expectNoSeam(b, j, 4.0, "at " + std::to_string(t) + " ms (copy B starts at " + std::to_string(join) + ")", 2);
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashSeam, ::testing::Values(Screen{1280, 720}, Screen{2340, 1080}));

class ScrollSeam : public Seam {
 protected:
  // Launches the app and taps the game's menu button; false (with a skip)
  // when there is no renderer.
  bool enter(int game, const std::string& scene) {
    if (!launch()) return false;
    for (double t = 0; t < cmtest::kMenuReadyMs; t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
    eng::Node* button = findNamed(eng::engine().scenes().current()->view(), "game" + std::to_string(game));
    EXPECT_NE(button, nullptr);
    if (!button) return false;
    const eng::Bounds bb = button->contentBounds();
    const float tx = (bb.xMin + bb.xMax) / 2, ty = (bb.yMin + bb.yMax) / 2;
    eng::engine().touch(eng::TouchPhase::Began, tx, ty, 0);
    eng::engine().touch(eng::TouchPhase::Ended, tx, ty, 0);
    for (double t = 0; t < cmtest::kEnterMs; t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
    EXPECT_EQ(eng::engine().scenes().currentName(), scene);
    return eng::engine().scenes().currentName() == scene;
  }
  static std::vector<eng::Node*> copies(const std::string& name) {
    std::vector<eng::Node*> out;
    allNamed(eng::engine().scenes().current()->view(), name, out);
    return out;
  }
  static float screenX(float x) { return x * eng::engine().scale() + eng::engine().offsetX(); }
};

TEST_P(ScrollSeam, TheJumpsBackdropCopiesMeetWithoutASeamWhileTheRaceScrolls) {
  const Screen s = GetParam();
  if (!enter(6, "saltos")) GTEST_SKIP() << "no renderer";
  // Within the screen and, on wide screens, between the black side bands
  // that frame this game to 1280 units (content x -160 to 1120).
  const float frameL = std::max(0.f, screenX(-160)), frameR = std::min(static_cast<float>(s.w), screenX(1120));
  int checked = 0;
  float firstJoin = 0, lastJoin = 0;
  for (double t = 0; t <= 6000; t += 100) {
    eng::engine().advance(100);
    const std::vector<eng::Node*> c = copies("fondo");
    ASSERT_EQ(c.size(), 2u);
    // The copy further right starts where the other ends.
    const eng::Node* right = c[0]->x > c[1]->x ? c[0] : c[1];
    const eng::Node* left = right == c[0] ? c[1] : c[0];
    const float joinL = screenX(left->contentBounds().xMax), joinR = screenX(right->contentBounds().xMin);
    EXPECT_LE(joinR, joinL + 0.5f) << "a gap between the copies at " << t << " ms";
    if (t == 0) firstJoin = joinR;
    lastJoin = joinR;
    const int j = static_cast<int>(std::floor(joinR));
    if (j < frameL + 4 || j > frameR - 5) continue;
    // The far hills between the sky and the track, where each hill's outline
    // would turn down the picture's edge.
    const Band b = readBand(s.w, 150, 212);
    ASSERT_GT(b.rows, 10);
    expectNoSeam(b, j, 6.0, "at " + std::to_string(t) + " ms (the copies meet at " + std::to_string(joinR) + ")");
    ++checked;
  }
  EXPECT_LT(lastJoin, firstJoin);  // the backdrop did scroll
  EXPECT_GT(checked, 10);
}

TEST_P(ScrollSeam, TheTrainsTwoTrackCopiesMeetWithoutASeam) {
  const Screen s = GetParam();
  if (!enter(1, "tren4")) GTEST_SKIP() << "no renderer";
  // Before the train comes in and as it rolls over the join.
  for (double t = 0; t <= 3000; t += 500) {
    eng::engine().advance(500);
    const std::vector<eng::Node*> c = copies("vias");
    ASSERT_EQ(c.size(), 2u);
    const eng::Node* right = c[0]->contentBounds().xMin > c[1]->contentBounds().xMin ? c[0] : c[1];
    const eng::Node* left = right == c[0] ? c[1] : c[0];
    const eng::Bounds rb = right->contentBounds();
    const float joinR = screenX(rb.xMin);
    EXPECT_LE(joinR, screenX(left->contentBounds().xMax) + 0.5f);
    // The whole visible width is laid with track.
    EXPECT_LE(screenX(left->contentBounds().xMin), 0.5f);
    EXPECT_GE(screenX(rb.xMax), s.w - 0.5f);
    // The rail (8 to 24 of the picture's 60 units, at its scale), where its
    // outline would turn down a copy's end.
    const float k = (rb.yMax - rb.yMin) / 60;
    const Band b = readBand(s.w, rb.yMin + 5 * k, rb.yMin + 27 * k);
    ASSERT_GT(b.rows, 5);
    // (A little more room than for the sky: the train rolls over the join.)
    expectNoSeam(b, static_cast<int>(std::floor(joinR)), 10.0, "at " + std::to_string(t) + " ms");
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScrollSeam,
                         ::testing::Values(Screen{1280, 720}, Screen{960, 720}, Screen{2340, 1080}));

// The plain backdrop under the skies is left out while the two opaque skies
// cover the screen: every frame of the splash looks the same with it drawn,
// and most frames leave it out.
class SplashBackdrop : public Seam {};

TEST_P(SplashBackdrop, TheBackdropUnderTheSkiesIsLeftOutOnlyWhereItCannotShow) {
  const Screen s = GetParam();
  if (!launch()) GTEST_SKIP() << "no renderer";
  std::vector<Uint32> as(static_cast<size_t>(s.w * s.h)), with(as.size());
  auto read = [&](std::vector<Uint32>& px) {
    eng::engine().render(false);
    SDL_Rect r{0, 0, s.w, s.h};
    return SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), s.w * 4) == 0;
  };
  int left = 0, frames = 0;
  for (double t = 300; t <= 5700; t += 300) {
    eng::engine().advance(300);
    auto* scene = eng::engine().scenes().current();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(eng::engine().scenes().currentName(), "brivelm") << "at " << t << " ms";
    eng::Node* bg = scene->view() ? findNamed(scene->view(), "background") : nullptr;
    ASSERT_NE(bg, nullptr);
    const bool shown = bg->isVisible;
    ASSERT_TRUE(read(as));
    bg->isVisible = true;
    ASSERT_TRUE(read(with));
    bg->isVisible = shown;
    ++frames;
    if (!shown) ++left;
    size_t differ = 0;
    for (size_t i = 0; i < as.size(); ++i) differ += as[i] != with[i];
    EXPECT_EQ(differ, 0u) << "at " << t << " ms the backdrop was left out where it shows";
  }
  EXPECT_GE(left, frames - 1) << "the backdrop was drawn under skies that hide it";
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashBackdrop,
                         ::testing::Values(Screen{1280, 720}, Screen{960, 720}, Screen{2340, 1080}));

}  // namespace
