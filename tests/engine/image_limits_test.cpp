// Pictures are checked from their header before they are decoded.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/platform/engine.h"
#include "engine/render/textures.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class ImageLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cm-image-limits-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setAssetRoot(dir);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = 320;
    cfg.screenH = 240;
    ASSERT_TRUE(engine().init(cfg));
    clearLog();
  }
  void TearDown() override {
    engine().shutdown();
    setAssetRoot(CM_ASSET_DIR);
    fs::remove_all(dir);
  }
  // A real 4 x 4 PNG, then a copy whose header claims other dimensions.
  void writePictures(uint32_t claimedW, uint32_t claimedH, const std::string& forged = "huge.png") {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0xff00ffff);
    ASSERT_EQ(IMG_SavePNG(s, (dir / "small.png").c_str()), 0);
    SDL_FreeSurface(s);
    std::ifstream in(dir / "small.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(claimedW >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(claimedH >> (24 - 8 * i));
    }
    std::ofstream(dir / forged, std::ios::binary) << bytes;
    std::ofstream(dir / "notpng.png", std::ios::binary) << "GIF89a not a png at all";
  }
  bool logged(const std::string& what) {
    for (const auto& l : logLines())
      if (l.find(what) != std::string::npos) return true;
    return false;
  }
  fs::path dir;
};

TEST_F(ImageLimits, AHugeOrForeignPictureIsRefusedLikeAMissingOne) {
  writePictures(16000, 16000);
  EXPECT_NE(engine().textures()->image("small.png").tex, nullptr);
  EXPECT_EQ(engine().textures()->image("huge.png").tex, nullptr);
  EXPECT_TRUE(logged("image too large (16000x16000 pixels")) ;
  EXPECT_EQ(engine().textures()->image("notpng.png").tex, nullptr);
  EXPECT_TRUE(logged("missing image notpng.png"));
}

TEST_F(ImageLimits, ALongThinPictureBeyondTheSideLimitIsRefused) {
  writePictures(kMaxImageSide + 1, 1, "thin.png");
  EXPECT_EQ(engine().textures()->image("thin.png").tex, nullptr);
  EXPECT_TRUE(logged("image too large"));
}

}  // namespace
