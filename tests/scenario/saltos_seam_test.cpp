// The jumps' two backdrop copies scroll side by side while the runners run:
// rendered headless over the first seconds of a race, the columns where one
// copy's edge meets the other's look like their neighbours (no outline
// stroke at the picture's edge, no gap).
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
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/engine.h"
#include "tests/support/app_runner.h"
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

struct Screen {
  int w, h;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class SaltosSeam : public ::testing::TestWithParam<Screen> {
 protected:
  void TearDown() override {
    eng::engine().shutdown();
    cm::setStore(nullptr);
    eng::setLogQuiet(false);
  }
};

TEST_P(SaltosSeam, TheBackdropCopiesMeetWithoutASeamWhileTheRaceScrolls) {
  const Screen s = GetParam();
  eng::setLogQuiet(true);
  eng::seedRandom(3);
  eng::setAssetRoot(CM_ASSET_DIR);
  eng::device() = eng::Device{};
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = s.w;
  cfg.screenH = s.h;
  ASSERT_TRUE(eng::engine().init(cfg));
  if (!eng::engine().renderer()) GTEST_SKIP() << "no renderer";
  cm::resetGlobals();
  cm::setStore(std::make_unique<eng::TableStore>(cmtest::scratchDir("saltos-seam")));
  cm::registerScenes();
  cm::startUp({});
  for (double t = 0; t < cmtest::kMenuReadyMs; t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
  eng::Node* button = findNamed(eng::engine().scenes().current()->view(), "game6");
  ASSERT_NE(button, nullptr);
  const eng::Bounds bb = button->contentBounds();
  const float tx = (bb.xMin + bb.xMax) / 2, ty = (bb.yMin + bb.yMax) / 2;
  eng::engine().touch(eng::TouchPhase::Began, tx, ty, 0);
  eng::engine().touch(eng::TouchPhase::Ended, tx, ty, 0);
  for (double t = 0; t < cmtest::kEnterMs; t += eng::kTickMs) eng::engine().advance(eng::kTickMs);
  ASSERT_EQ(eng::engine().scenes().currentName(), "saltos");

  // The far hills between the sky and the track (content y 150 to 212), where
  // each hill's outline would turn down the picture's edge.
  const float scale = eng::engine().scale(), offY = eng::engine().offsetY();
  const int top = static_cast<int>(std::ceil(150 * scale + offY));
  const int rows = static_cast<int>(std::floor(212 * scale + offY)) - top;
  ASSERT_GT(rows, 10);
  std::vector<Uint32> px(static_cast<size_t>(s.w * rows));
  int checked = 0;
  float firstJoin = 0, lastJoin = 0;
  for (double t = 0; t <= 6000; t += 100) {
    eng::engine().advance(100);
    std::vector<eng::Node*> copies;
    allNamed(eng::engine().scenes().current()->view(), "fondo", copies);
    ASSERT_EQ(copies.size(), 2u);
    // The copy further right starts where the other ends.
    const eng::Node* right = copies[0]->x > copies[1]->x ? copies[0] : copies[1];
    const eng::Node* left = right == copies[0] ? copies[1] : copies[0];
    const float joinL = left->contentBounds().xMax * scale + eng::engine().offsetX();
    const float joinR = right->contentBounds().xMin * scale + eng::engine().offsetX();
    EXPECT_LE(joinR, joinL + 0.5f) << "a gap between the copies at " << t << " ms";
    const int j = static_cast<int>(std::floor(joinR));
    if (checked == 0) firstJoin = joinR;
    lastJoin = joinR;
    // Within the screen and, on wide screens, between the black side bands
    // that frame this game to 1280 units (content x -160 to 1120).
    const float frameL = std::max(0.f, -160 * scale + eng::engine().offsetX());
    const float frameR = std::min(static_cast<float>(s.w), 1120 * scale + eng::engine().offsetX());
    if (j < frameL + 4 || j > frameR - 5) continue;
    eng::engine().render(false);
    SDL_Rect r{0, top, s.w, rows};
    ASSERT_EQ(SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), s.w * 4), 0);
    auto column = [&](int x) {
      double c[3] = {0, 0, 0};
      for (int y = 0; y < rows; ++y) {
        const Uint32 v = px[static_cast<size_t>(y * s.w + x)];
        c[0] += (v >> 16) & 255;
        c[1] += (v >> 8) & 255;
        c[2] += v & 255;
      }
      return std::vector<double>{c[0] / rows, c[1] / rows, c[2] / rows};
    };
    for (int x = j - 3; x <= j + 3; ++x) {
      const auto l = column(x - 1), m = column(x), rr = column(x + 1);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_LT(std::abs(2 * m[ch] - l[ch] - rr[ch]), 6.0)
            << "at " << t << " ms, column " << x << " (the copies meet at " << joinR << "), channel " << ch;
    }
    ++checked;
  }
  EXPECT_LT(lastJoin, firstJoin);  // the backdrop did scroll
  EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, SaltosSeam,
                         ::testing::Values(Screen{1280, 720}, Screen{960, 720}, Screen{2340, 1080}));

}  // namespace
