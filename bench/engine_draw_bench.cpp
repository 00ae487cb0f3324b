// Draws 2,000 transformed, alpha-blended images at 1280 x 720 headless, through
// the engine's display tree and through a plain SDL_RenderGeometry loop, in the
// same run, and prints frames per second and time per frame of each.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"

namespace {

constexpr int kImages = 2000;
constexpr int kFrames = 600;
const char* kImage = "particle0.png";

// Position is in content units, rot in degrees and spin in degrees per frame.
struct Item {
  float x, y, rot, scale, alpha, spin;
};

// The fixed seed gives the same items on every launch, so results can be compared between
// launches.
std::vector<Item> makeItems() {
  std::vector<Item> v;
  unsigned s = 12345;
  // Unsigned arithmetic wraps at 2^32, and the division brings the state to between 0 and 1: a
  // state of 2147483648 gives 0.5.
  auto rnd = [&]() { return (s = s * 1103515245u + 12345u) / 4294967296.f; };
  for (int i = 0; i < kImages; ++i)
    v.push_back({-160 + rnd() * 1280, rnd() * 720, rnd() * 360, 0.4f + rnd(), 0.3f + 0.7f * rnd(), -3 + 6 * rnd()});
  return v;
}

// Reading a pixel back makes SDL carry out the drawing still queued. Without it the clock could
// stop before the last frames are drawn.
void sync(SDL_Renderer* r) {
  Uint32 px;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

struct Result {
  double msPerFrame, fps;
};

Result runEngine(std::vector<Item> items) {
  eng::Engine& e = eng::engine();
  auto layer = e.scenesLayer();
  std::vector<std::shared_ptr<eng::Image>> imgs;
  for (size_t i = 0; i < items.size(); ++i) {
    auto img = eng::Image::create(kImage);
    layer->insert(img);
    imgs.push_back(img);
  }
  // The angle comes from the frame number, not from the previous angle, so the timed loop starts
  // again at frame 0 and repeats the poses that runPlain draws.
  auto frame = [&](int f) {
    for (int i = 0; i < kImages; ++i) {
      auto& it = items[i];
      auto& n = *imgs[i];
      n.x = it.x;
      n.y = it.y;
      n.rotation = it.rot + it.spin * f;
      n.xScale = n.yScale = it.scale;
      n.alpha = it.alpha;
    }
    e.render(true);
  };
  for (int f = 0; f < 30; ++f) frame(f);  // warm-up: textures loaded
  // Finishes the warm-up drawing first, so that its cost stays out of the timed part.
  sync(e.renderer());
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) frame(f);
  sync(e.renderer());
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
  // The layer outlives this run; images left in it would add to the load of the next one.
  for (auto& i : imgs) i->removeSelf();
  return {ms, 1000.0 / ms};
}

Result runPlain(std::vector<Item> items) {
  SDL_Renderer* r = eng::engine().renderer();
  SDL_Texture* tex = IMG_LoadTexture(r, eng::resolveAsset(kImage).string().c_str());
  int pw = 0, ph = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &pw, &ph);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  // Half the pixel size serves as the size in content units: a 64-pixel texture gives w = 32, with
  // corners 16 either side of the centre.
  float w = pw / 2.f, h = ph / 2.f;
  float scale = eng::engine().scale(), ox = eng::engine().offsetX(), oy = eng::engine().offsetY();
  // Two triangles that share the diagonal from corner 0 to corner 2.
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  auto frame = [&](int f) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (auto& it : items) {
      float rad = (it.rot + it.spin * f) * 3.14159265f / 180.f;
      // Scale is folded into the sine and cosine, so one multiplication per term both turns and
      // sizes a corner.
      float cs = std::cos(rad) * it.scale, sn = std::sin(rad) * it.scale;
      SDL_Vertex v[4];
      const float cx[4] = {-w / 2, w / 2, w / 2, -w / 2}, cy[4] = {-h / 2, -h / 2, h / 2, h / 2};
      const float u[4] = {0, 1, 1, 0}, vv[4] = {0, 0, 1, 1};
      // The cast drops the fraction: 0.5 becomes 127.
      Uint8 a = static_cast<Uint8>(it.alpha * 255);
      for (int k = 0; k < 4; ++k) {
        // At 90 degrees and scale 1, corner (-16, -16) lands at (16, -16) from the centre, a
        // clockwise turn since y points down.
        float x = it.x + cs * cx[k] - sn * cy[k], y = it.y + sn * cx[k] + cs * cy[k];
        v[k] = {{x * scale + ox, y * scale + oy}, {255, 255, 255, a}, {u[k], vv[k]}};
      }
      SDL_RenderGeometry(r, tex, v, 4, idx, 6);
    }
    SDL_RenderPresent(r);
  };
  for (int f = 0; f < 30; ++f) frame(f);
  sync(r);
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) frame(f);
  sync(r);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
  SDL_DestroyTexture(tex);
  return {ms, 1000.0 / ms};
}

}  // namespace

int main() {
  eng::setAssetRoot(CM_ASSET_DIR);
  if (!eng::assetExists(kImage)) {
    std::fprintf(stderr, "build the assets first: %s is missing\n", kImage);
    return 1;
  }
  eng::EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  if (!eng::engine().init(cfg)) return 1;
  auto items = makeItems();
  // Alternate the two so neither gains from running second.
  Result plain1 = runPlain(items), eng1 = runEngine(items), plain2 = runPlain(items), eng2 = runEngine(items);
  // Times are averaged first and fps derived from the mean: 10 ms and 20 ms give 15 ms, so 66.7
  // fps. The zeros are filled in just below.
  Result plain{(plain1.msPerFrame + plain2.msPerFrame) / 2, 0}, en{(eng1.msPerFrame + eng2.msPerFrame) / 2, 0};
  plain.fps = 1000 / plain.msPerFrame;
  en.fps = 1000 / en.msPerFrame;
  std::printf("draw 2000 transformed alpha-blended images, 1280x720, %d frames\n", kFrames);
  std::printf("%-28s %10s %10s\n", "", "ms/frame", "fps");
  std::printf("%-28s %10.3f %10.1f\n", "plain SDL_RenderGeometry", plain.msPerFrame, plain.fps);
  std::printf("%-28s %10.3f %10.1f\n", "engine display tree", en.msPerFrame, en.fps);
  // A ratio above 1 means the display tree takes longer than the plain loop.
  std::printf("engine / plain time ratio: %.3f (draw calls per frame: %d)\n", en.msPerFrame / plain.msPerFrame,
              eng::engine().stats().drawCalls);
  eng::engine().shutdown();
  SDL_Quit();
  return 0;
}
