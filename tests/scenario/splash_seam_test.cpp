// The splash's two sky copies meet without a seam: rendered headless through
// the fade-in and the first second of the scroll, the columns where copy B's
// left edge meets copy A's right edge look like their neighbours.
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

namespace {

eng::Node* findNamed(eng::Node* n, const std::string& name) {
  if (n->name == name) return n;
  if (auto* g = dynamic_cast<eng::Group*>(n))
    for (auto& c : g->children())
      if (auto* f = findNamed(c.get(), name)) return f;
  return nullptr;
}

struct Screen {
  int w, h;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class SplashSeam : public ::testing::TestWithParam<Screen> {
 protected:
  void TearDown() override {
    eng::engine().shutdown();
    cm::setStore(nullptr);
    eng::setLogQuiet(false);
  }
};

TEST_P(SplashSeam, TheSkyCopiesMeetWithoutASeamDuringTheFadeInAndTheScroll) {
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
  cm::setStore(std::make_unique<eng::TableStore>(cmtest::scratchDir("splash-seam")));
  cm::registerScenes();
  cm::startUp({});

  // The sky above the logo and the glows: rows of the top fifth of the screen.
  const int rows = s.h / 5;
  std::vector<Uint32> px(static_cast<size_t>(s.w * rows));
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
    eng::engine().render(false);
    SDL_Rect r{0, 0, s.w, rows};
    ASSERT_EQ(SDL_RenderReadPixels(eng::engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), s.w * 4), 0);
    // Mean of each colour channel down a column.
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
    // A seam is a column (or two) that stands out from the ones beside it.
    for (int x = j - 2; x <= j + 2; ++x) {
      const auto l = column(x - 1), m = column(x), rr = column(x + 1);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_LT(std::abs(2 * m[ch] - l[ch] - rr[ch]), 4.0)
            << "at " << t << " ms, column " << x << " (copy B starts at " << join << "), channel " << ch;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashSeam, ::testing::Values(Screen{1280, 720}, Screen{2340, 1080}));

// The plain backdrop under the skies is left out while the two opaque skies
// cover the screen: every frame of the splash looks the same with it drawn,
// and most frames leave it out.
class SplashBackdrop : public SplashSeam {};

TEST_P(SplashBackdrop, TheBackdropUnderTheSkiesIsLeftOutOnlyWhereItCannotShow) {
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
  cm::setStore(std::make_unique<eng::TableStore>(cmtest::scratchDir("splash-backdrop")));
  cm::registerScenes();
  cm::startUp({});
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
