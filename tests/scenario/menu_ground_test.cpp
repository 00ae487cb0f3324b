// The main menu on a screen taller than its artwork (a phone held upright, a
// 5:4 monitor): once it has slid to the game buttons, its meadow reaches the
// bottom of the screen, with no row of the black backdrop under the map; and
// at the start, before the slide, the sky reaches the top.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

// A screenshot's rows, as RGBA.
struct Rows {
  SDL_Surface* s = nullptr;
  // How many pixels of row y are the black backdrop (every channel below 16).
  int blackIn(int y) const {
    int n = 0;
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      const Uint8* p = row + 4 * x;
      if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++n;
    }
    return n;
  }
};

class MenuGround : public ::testing::TestWithParam<std::string> {};

TEST_P(MenuGround, TheMeadowReachesTheBottomOfATallScreen) {
  AppOptions o;
  o.size = GetParam();
  AppRun r = runApp({wait(7500), "shot start.png", wait(kMenuReadyMs - 7500), "shot slid.png", "quit"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  for (const char* shot : {"start.png", "slid.png"}) {
    SDL_Surface* loaded = IMG_Load((r.dir / shot).string().c_str());
    ASSERT_NE(loaded, nullptr) << shot;
    Rows rows{SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0)};
    SDL_FreeSurface(loaded);
    ASSERT_NE(rows.s, nullptr);
    const int h = rows.s->h;
    // The top and bottom rows, and those a tenth of the screen in from them.
    for (int y : {0, h / 10, h - h / 10, h - 1})
      EXPECT_LT(rows.blackIn(y), rows.s->w / 20) << shot << " at " << o.size << ": row " << y << " of " << h
                                                 << " is black";
    SDL_FreeSurface(rows.s);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuGround, ::testing::Values("1080x2340", "412x915", "1280x720"),
                         [](const auto& info) { return info.param; });

}  // namespace
