// The planes' lightning flashes over white clouds: over white, a good part of
// the bolt (its outline) reads at 4.5:1 or more, so it is seen at its smallest
// size (0.4 of the picture), while its fill and glow stay warm and light.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(double r, double g, double b) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

TEST(Lightning, ItsOutlineReadsOverAWhiteCloud) {
  const fs::path p = fs::path(CM_ASSET_DIR) / "aviones" / "rayo.png";
  SDL_Surface* raw = IMG_Load(p.string().c_str());
  ASSERT_NE(raw, nullptr) << p;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0),
                                                         SDL_FreeSurface);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  int solid = 0, dark = 0, red = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const Uint8* px = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
      const double a = px[3] / 255.0;
      if (a < 0.5) continue;
      ++solid;
      // The pixel laid over white.
      const double r = px[0] / 255.0 * a + (1 - a), g = px[1] / 255.0 * a + (1 - a), b = px[2] / 255.0 * a + (1 - a);
      if (1.05 / (luminance(r, g, b) + 0.05) >= 4.5) ++dark;
      if (r > 0.7 && g < 0.35 && b < 0.35) ++red;
    }
  ASSERT_GT(solid, 0);
  EXPECT_GE(static_cast<double>(dark) / solid, 0.2) << dark << " of " << solid << " pixels";
  EXPECT_EQ(red, 0);  // a soft flash: nothing red
}

}  // namespace
