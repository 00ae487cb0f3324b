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
#include "engine/display/shapes.h"
#include "engine/render/textures.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own, which is also the asset root, so the engine
// finds only the files written there. The process id in the folder's name keeps test runs going on
// at the same time apart.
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
    // Cleared after the engine has started, so that logged() searches only what the test itself
    // caused.
    clearLog();
  }
  void TearDown() override {
    // The engine stops before its asset folder is deleted. The asset root is global to the
    // process, so it is put back for the tests that run later.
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
    // In a PNG the width is the four bytes at offset 16 and the height the four at offset 20,
    // highest byte first: 16000 is 0x3E80 and becomes 00 00 3E 80. The pixel data stays that of
    // the 4 x 4 picture.
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(claimedW >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(claimedH >> (24 - 8 * i));
    }
    std::ofstream(dir / forged, std::ios::binary) << bytes;
    std::ofstream(dir / "notpng.png", std::ios::binary) << "GIF89a not a png at all";
  }
  // Finds a part of a line, so callers can leave out the rest of the message.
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
  // A null texture alone could also come from a failed decode; the claimed size in the log shows
  // that the header was what got the picture refused.
  EXPECT_TRUE(logged("image too large (16000x16000 pixels")) ;
  EXPECT_EQ(engine().textures()->image("notpng.png").tex, nullptr);
  EXPECT_TRUE(logged("missing image notpng.png"));
}

// A picture whose header is sound and whose data is cut short (a damaged
// file) is logged as damaged and drawn as missing.
TEST_F(ImageLimits, ACutPictureIsLoggedAsDamagedAndDrawnAsMissing) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  for (int i = 0; i < 64 * 64; ++i) static_cast<uint32_t*>(s->pixels)[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u);
  ASSERT_EQ(IMG_SavePNG(s, (dir / "whole.png").c_str()), 0);
  SDL_FreeSurface(s);
  std::ifstream in(dir / "whole.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 200u);
  std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_NE(engine().textures()->image("whole.png").tex, nullptr);
  EXPECT_EQ(engine().textures()->image("cut.png").tex, nullptr);
  EXPECT_TRUE(logged("damaged image (")) << "said apart from a missing one";
  EXPECT_FALSE(logged("missing image cut.png"));
}

TEST_F(ImageLimits, ALongThinPictureBeyondTheSideLimitIsRefused) {
  // One pixel high, the picture has very few pixels for its width, so this tests the limit on a
  // side rather than on the area.
  writePictures(kMaxImageSide + 1, 1, "thin.png");
  EXPECT_EQ(engine().textures()->image("thin.png").tex, nullptr);
  EXPECT_TRUE(logged("image too large"));
}

// A picture in both densities: 2x at its name, 1x under "1x/".
class PictureDensity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cm-density-" + std::to_string(::getpid()));
    fs::create_directories(dir / "1x/sub");
    fs::create_directories(dir / "sub");
    write(dir / "sub/pic.png", 40, 20);
    write(dir / "1x/sub/pic.png", 20, 10);
    write(dir / "only2x.png", 8, 8);  // no 1x file: the 2x one serves
    fs::create_directories(dir / "fonts");
    fs::copy_file(fs::path(CM_ASSET_DIR) / "fonts" / "fredoka.ttf", dir / "fonts" / "fredoka.ttf");
    setAssetRoot(dir);
  }
  void TearDown() override {
    engine().shutdown();
    setAssetRoot(CM_ASSET_DIR);
    fs::remove_all(dir);
  }
  static void write(const fs::path& p, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0x20, 0x40, 0xff, 0xff));
    ASSERT_EQ(IMG_SavePNG(s, p.c_str()), 0);
    SDL_FreeSurface(s);
  }
  void start(int w, int h) {
    EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = w;
    cfg.screenH = h;
    ASSERT_TRUE(engine().init(cfg));
  }
  fs::path dir;
};

TEST_F(PictureDensity, TheSmallestDensityAtOrAboveTheScreensScale) {
  struct Case {
    int w, h;
    int pixels;     // width of sub/pic.png as loaded
    float density;  // pixels per content unit
    int onlyPixels;  // width of only2x.png as loaded
  };
  // Between 1x and 2x the 2x file is made at the screen's density (1.5 on a
  // 1080-pixel-tall screen), rounded up to a quarter.
  for (const Case c : {Case{1280, 720, 20, 1, 8}, Case{960, 720, 20, 1, 8}, Case{640, 480, 20, 1, 8},
                       Case{2340, 1080, 30, 1.5f, 6}, Case{1920, 1080, 30, 1.5f, 6}, Case{1600, 1000, 30, 1.5f, 6},
                       Case{1920, 1440, 40, 2, 8}, Case{2560, 2048, 40, 2, 8}}) {
    start(c.w, c.h);
    TexRef t = engine().textures()->image("sub/pic.png");
    ASSERT_NE(t.tex, nullptr) << c.w;
    EXPECT_EQ(t.pw, c.pixels) << c.w << "x" << c.h;
    EXPECT_EQ(t.density, c.density) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(t.pw / t.density, 20.f) << "the logical size stays";
    EXPECT_FLOAT_EQ(imageSize("sub/pic.png").x, 20.f);
    TexRef only = engine().textures()->image("only2x.png");
    EXPECT_EQ(only.pw, c.onlyPixels) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(only.pw / only.density, 4.f) << "the logical size stays";
    // Labels are made at the pictures' density.
    TexRef label = engine().textures()->text("fredoka", 40, "7", 0);
    ASSERT_NE(label.tex, nullptr);
    EXPECT_EQ(label.density, c.density) << c.w << "x" << c.h;
    EXPECT_NEAR(label.ph / label.density, 40 * 1.2f, 40 * 0.25f) << "a line of 40-point letters, at any density";
    engine().shutdown();
  }
}

// The budget follows the pixels kept: at 1.5x, 72 MB, where nine 2x
// pictures of 16 MB (9 MB each made at 1.5x) do not all stay.
TEST_F(PictureDensity, TheBudgetBetweenTheDensitiesShrinksWithThePixelsKept) {
  write(dir / "big0.png", 2048, 2048);
  for (int i = 1; i < 9; ++i) fs::copy_file(dir / "big0.png", dir / ("big" + std::to_string(i) + ".png"));
  start(1440, 1080);
  Textures& t = *engine().textures();
  for (int i = 0; i < 9; ++i) {
    t.setFrame(100 + i);
    ASSERT_NE(t.image("big" + std::to_string(i) + ".png").tex, nullptr);
  }
  EXPECT_LE(t.bytes(), size_t(72) << 20) << t.bytes() / 1048576.0 << " MB kept";
  EXPECT_GE(t.bytes(), size_t(63) << 20) << "the budget's worth stays";
}

TEST_F(PictureDensity, APictureIsDrawnAtItsLogicalSizeInEitherDensity) {
  for (int h : {720, 1440}) {
    // Multiplying before dividing keeps the widths exact: 1280 for 720 and 2560 for 1440.
    start(h * 16 / 9, h);
    auto img = Image::create("sub/pic.png");
    EXPECT_FLOAT_EQ(img->width(), 20.f);
    EXPECT_FLOAT_EQ(img->height(), 10.f);
    // The centre of the 960 x 720 content, so the middle row of the shot runs through the picture.
    img->setPos(480, 360);
    engine().scenesLayer()->insert(img);
    ASSERT_TRUE(engine().saveShot((dir / "shot.png").string()));
    SDL_Surface* s = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(s, nullptr);
    // Count the picture's pixels on the middle row: 20 units at h/720 pixels a unit.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    int count = 0;
    // Rows are found by pitch, which counts bytes and may include padding. RGBA32 fixes the byte
    // order, so blue is byte 2 of each pixel.
    auto* row = static_cast<Uint8*>(rgba->pixels) + (rgba->h / 2) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x)
      if (row[x * 4 + 2] > 0x80) ++count;  // the picture's blue, over the black clear
    SDL_FreeSurface(rgba);
    // 20 pixels at 720 and 40 at 1440, with one to spare for the edges.
    EXPECT_NEAR(count, 20 * h / 720, 1) << h;
    engine().shutdown();
  }
}

// A scene's pictures go once the change to the next scene has ended; the ones
// the next scene shows stay.
TEST_F(PictureDensity, LeavingASceneReleasesThePicturesOnlyItUsed) {
  write(dir / "a.png", 64, 64);
  write(dir / "b.png", 32, 32);
  start(1280, 720);
  struct Shows : Scene {
    std::vector<std::string> pics;
    explicit Shows(std::vector<std::string> p) : pics(std::move(p)) {}
    void create(Group& view) override {
      for (auto& p : pics) view.insert(Image::create(p));
    }
  };
  auto& m = engine().scenes();
  m.registerScene("one", [] { return std::make_unique<Shows>(std::vector<std::string>{"a.png", "b.png"}); });
  m.registerScene("two", [] { return std::make_unique<Shows>(std::vector<std::string>{"b.png"}); });
  m.registerScene("three", [] { return std::make_unique<Shows>(std::vector<std::string>{"only2x.png"}); });
  // Steps the clock a sixtieth of a second at a time and draws after each step, so scene changes
  // run as they would on screen.
  auto frames = [](double ms) {
    for (double t = 0; t < ms; t += 1000.0 / 60) {
      engine().advance(1000.0 / 60);
      engine().render();
    }
  };
  m.gotoScene("one");
  frames(100);
  EXPECT_EQ(engine().textures()->count(), 2u);
  m.gotoScene("two", Effect::Fade, 300);
  frames(150);
  EXPECT_EQ(engine().textures()->count(), 2u) << "both drawn while the fade runs";
  // With the 150 ms before, 450 ms have passed, well beyond the 300 ms fade. Only then may a.png
  // go.
  frames(300);
  EXPECT_EQ(engine().textures()->count(), 1u);
  EXPECT_EQ(engine().textures()->bytes(), 32u * 32 * 4) << "b.png stays for the scene that shows it";
  m.gotoScene("three");
  frames(100);
  // Only the 8 x 8 picture is left, 256 bytes, so b.png went with the last scene that showed it.
  EXPECT_EQ(engine().textures()->bytes(), 8u * 8 * 4);
  EXPECT_LT(engine().textures()->budget(), size_t(64) << 20);
}

}  // namespace
