// Pictures drawn from an atlas page: the same pixels as the picture drawn from
// a file of its own, at scale 1 and at fractional scales, without a neighbour
// bleeding in at the edges; plain fills between pictures of one page stay in
// the page's draw call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/platform/engine.h"
#include "engine/render/textures.h"
#include "engine/scene/scene.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr int kEx = 2;  // repeated edge around each picture in the page
constexpr int kW = 12, kH = 10;

SDL_Surface* rgba(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32); }
void put(SDL_Surface* s, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
  p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}
void copyExtruded(SDL_Surface* page, SDL_Surface* pic, int x0, int y0) {
  for (int y = -kEx; y < pic->h + kEx; ++y)
    for (int x = -kEx; x < pic->w + kEx; ++x) {
      const Uint8* src = static_cast<const Uint8*>(pic->pixels) + std::clamp(y, 0, pic->h - 1) * pic->pitch +
                         std::clamp(x, 0, pic->w - 1) * 4;
      std::memcpy(static_cast<Uint8*>(page->pixels) + (y0 + y) * page->pitch + (x0 + x) * 4, src, 4);
    }
}

class Atlas : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cm-atlas-" + std::to_string(::getpid()));
    fs::create_directories(dir / "1x" / "atlas");
    // "a": a warm gradient with edges unlike its neighbour; "b": plain blue.
    SDL_Surface* a = rgba(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) put(a, x, y, 255, static_cast<Uint8>(20 * x), static_cast<Uint8>(25 * y), 255);
    SDL_Surface* b = rgba(kW, kH);
    SDL_FillRect(b, nullptr, SDL_MapRGBA(b->format, 0, 0, 255, 255));
    // The page: a white block, then a and b side by side, each with its edge
    // repeated around it.
    SDL_Surface* page = rgba(40, 14);
    SDL_FillRect(page, nullptr, 0);
    SDL_Rect white{2, 2, 4, 4}, wbox{0, 0, 8, 8};
    SDL_FillRect(page, &wbox, SDL_MapRGBA(page->format, 255, 255, 255, 255));
    copyExtruded(page, a, 10, 2);
    copyExtruded(page, b, 26, 2);
    ASSERT_EQ(IMG_SavePNG(page, (dir / "1x/atlas/t-0.png").c_str()), 0);
    // The same page at 2x (each pixel doubled), and "a" alone at 2x as "la.png".
    fs::create_directories(dir / "atlas");
    SDL_Surface* page2 = rgba(80, 28);
    SDL_BlitScaled(page, nullptr, page2, nullptr);
    ASSERT_EQ(IMG_SavePNG(page2, (dir / "atlas/t-0.png").c_str()), 0);
    SDL_FreeSurface(page2);
    std::ofstream(dir / "atlas/t.json")
        << R"({"group":"t","density":2,"extrude":4,"pages":[{"file":"t-0.png","w":80,"h":28,"white":[4,4,8,8]}],)"
        << R"("pictures":{"a.png":{"page":0,"x":20,"y":4,"w":24,"h":20,"opaque":true},)"
        << R"("b.png":{"page":0,"x":52,"y":4,"w":24,"h":20,"opaque":true}}})";
    ASSERT_EQ(IMG_SavePNG(a, (dir / "1x/la.png").c_str()), 0);  // the same picture, in no page
    // Its own files too (2x and 1x), which blurred variants are made from.
    ASSERT_EQ(IMG_SavePNG(a, (dir / "1x/a.png").c_str()), 0);
    SDL_Surface* a2 = rgba(2 * kW, 2 * kH);
    SDL_BlitScaled(a, nullptr, a2, nullptr);
    ASSERT_EQ(IMG_SavePNG(a2, (dir / "a.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(a2, (dir / "la.png").c_str()), 0);
    SDL_FreeSurface(a2);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(page);
    std::ofstream(dir / "1x/atlas/t.json")
        << R"({"group":"t","density":1,"extrude":2,"pages":[{"file":"t-0.png","w":40,"h":14,"white":[)" << white.x
        << "," << white.y << "," << white.w << "," << white.h
        << R"(]}],"pictures":{"a.png":{"page":0,"x":10,"y":2,"w":12,"h":10,"opaque":true},)"
        << R"("b.png":{"page":0,"x":26,"y":2,"w":12,"h":10,"opaque":true}}})";
    // "m": a picture in no page, transparent but for a red square in its middle.
    for (int k : {1, 2}) {
      SDL_Surface* m = rgba(40 * k, 40 * k);
      SDL_FillRect(m, nullptr, SDL_MapRGBA(m->format, 0, 255, 0, 0));
      SDL_Rect square{16 * k, 16 * k, 8 * k, 8 * k};
      SDL_FillRect(m, &square, SDL_MapRGBA(m->format, 255, 0, 0, 255));
      ASSERT_EQ(IMG_SavePNG(m, (k == 1 ? dir / "1x/m.png" : dir / "m.png").c_str()), 0);
      SDL_FreeSurface(m);
    }
    // "q": a picture in no page with wide clear margins, unlike on every
    // side: a gradient block low on its left, with a soft edge.
    for (int k : {1, 2}) {
      SDL_Surface* q = rgba(40 * k, 40 * k);
      for (int y = 0; y < 40 * k; ++y)
        for (int x = 0; x < 40 * k; ++x) put(q, x, y, 90, 200, 30, 0);
      for (int y = 22 * k; y < 34 * k; ++y)
        for (int x = 4 * k; x < 14 * k; ++x) {
          const bool edge = x == 4 * k || y == 33 * k;
          put(q, x, y, 255, static_cast<Uint8>(20 * (x / k - 4)), static_cast<Uint8>(18 * (y / k - 22)),
              edge ? 110 : 255);
        }
      ASSERT_EQ(IMG_SavePNG(q, (k == 1 ? dir / "1x/q.png" : dir / "q.png").c_str()), 0);
      SDL_FreeSurface(q);
    }
    // The game font, for labels drawn among the page's pictures.
    fs::create_directories(dir / "fonts");
    fs::copy_file(fs::path(CM_ASSET_DIR) / "fonts" / "fredoka.ttf", dir / "fonts" / "fredoka.ttf");
    writeSheet();
    setAssetRoot(dir);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = 1280;
    cfg.screenH = 720;
    ASSERT_TRUE(engine().init(cfg));
  }
  void TearDown() override {
    engine().shutdown();
    setAssetRoot(CM_ASSET_DIR);
    fs::remove_all(dir);
  }
  // A sheet of two frames of kFw x kFh pixels: the first shows a soft,
  // many-coloured blob in its middle, the second nothing. Its transparent
  // pixels are of a colour of their own, as a drawing program may leave
  // them. "ls.png" is the sheet alone; "s.png" is packed frame by frame, its
  // first frame cut to the blob with one pixel around it, in the page f-0.
  static constexpr int kFw = 20, kFh = 16;
  void writeSheet() {
    SDL_Surface* sheet = rgba(2 * kFw, kFh);
    for (int y = 0; y < kFh; ++y)
      for (int x = 0; x < 2 * kFw; ++x) put(sheet, x, y, 200, 50, 90, 0);
    for (int y = 5; y <= 10; ++y)
      for (int x = 6; x <= 13; ++x)
        put(sheet, x, y, static_cast<Uint8>(30 * (x - 5)), static_cast<Uint8>(255 - 30 * (y - 4)), 240,
            static_cast<Uint8>(x == 6 || x == 13 || y == 5 || y == 10 ? 120 : 255));
    ASSERT_EQ(IMG_SavePNG(sheet, (dir / "1x/ls.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(sheet, (dir / "1x/s.png").c_str()), 0);
    SDL_Surface* sheet2 = rgba(4 * kFw, 2 * kFh);  // the 2x files, which give the logical size
    SDL_BlitScaled(sheet, nullptr, sheet2, nullptr);
    ASSERT_EQ(IMG_SavePNG(sheet2, (dir / "ls.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(sheet2, (dir / "s.png").c_str()), 0);
    SDL_FreeSurface(sheet2);
    const SDL_Rect cutBox{5, 4, 10, 8};
    SDL_Surface* cut = rgba(cutBox.w, cutBox.h);
    SDL_Rect from = cutBox;
    SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(sheet, &from, cut, nullptr);
    SDL_Surface* page = rgba(30, 14);
    SDL_FillRect(page, nullptr, 0);
    SDL_Rect wbox{0, 0, 8, 8};
    SDL_FillRect(page, &wbox, SDL_MapRGBA(page->format, 255, 255, 255, 255));
    copyExtruded(page, cut, 12, 2);
    ASSERT_EQ(IMG_SavePNG(page, (dir / "1x/atlas/f-0.png").c_str()), 0);
    SDL_FreeSurface(cut);
    SDL_FreeSurface(page);
    SDL_FreeSurface(sheet);
    std::ofstream(dir / "1x/atlas/f.json")
        << R"({"group":"f","density":1,"extrude":2,"pages":[{"file":"f-0.png","w":30,"h":14,"white":[2,2,4,4]}],)"
        << R"("pictures":{"s.png#1":{"page":0,"x":12,"y":2,"w":10,"h":8,"opaque":false,"trim":[5,4]}},)"
        << R"("sheets":{"s.png":{"frame_w":20,"frame_h":16,"frames":2}}})";
  }
  std::shared_ptr<Sprite> sprite(const std::string& sheet, int frame, float x, float y, float scale, float rotation) {
    auto s = Sprite::create({sheet, kFw, kFh, 2}, {});
    s->setFrame(frame);
    s->x = x;
    s->y = y;
    s->setScale(scale);
    s->rotation = rotation;
    return s;
  }
  Group& layer() { return *engine().scenesLayer(); }
  std::shared_ptr<Image> image(const std::string& name, float x, float y, float scale, float rotation) {
    auto img = Image::create(name, kW, kH);
    img->x = x;
    img->y = y;
    img->setScale(scale);
    img->rotation = rotation;
    return img;
  }
  // The screen's pixels around (x, y) after drawing what the layer holds.
  std::vector<Uint32> grab(int x, int y, int half) {
    engine().render(false);
    std::vector<Uint32> px(static_cast<size_t>(4 * half * half));
    const int sx = static_cast<int>(x * engine().scale() + engine().offsetX());
    const int sy = static_cast<int>(y * engine().scale() + engine().offsetY());
    SDL_Rect r{sx - half, sy - half, 2 * half, 2 * half};
    SDL_RenderReadPixels(engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), 2 * half * 4);
    return px;
  }
  fs::path dir;
};

// Largest difference of any channel between two grabs.
int maxDiff(const std::vector<Uint32>& p, const std::vector<Uint32>& q) {
  int worst = 0;
  for (size_t i = 0; i < p.size(); ++i)
    for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((p[i] >> sh) & 255) - int((q[i] >> sh) & 255)));
  return worst;
}

TEST_F(Atlas, APictureFromItsPageMatchesItsOwnFileAtEveryScaleWithoutBleeding) {
  struct Pose {
    float x, y, scale, rotation;
  };
  const Pose poses[] = {{200, 200, 1, 0}, {300.37f, 200.61f, 1, 0}, {400.5f, 300.25f, 2.37f, 0}, {500.2f, 300.7f, 0.61f, 0},
                        {600, 300, 3.3f, 17}};
  for (const Pose& p : poses) {
    auto fromPage = image("a.png", p.x, p.y, p.scale, p.rotation);
    layer().insert(fromPage);
    auto page = grab(static_cast<int>(p.x), static_cast<int>(p.y), 40);
    fromPage->removeSelf();
    // The page's neighbour of "a" is blue: at the picture's edges any of it
    // would show as blue where the loose picture has none.
    auto loose = image("la.png", p.x, p.y, p.scale, p.rotation);
    layer().insert(loose);
    auto own = grab(static_cast<int>(p.x), static_cast<int>(p.y), 40);
    loose->removeSelf();
    EXPECT_LE(maxDiff(page, own), 2) << "at scale " << p.scale << " turned " << p.rotation;
    int lit = 0;
    for (Uint32 v : page) lit += (v & 0xffffff) != 0;
    EXPECT_GT(lit, 30) << "the picture was drawn";
  }
}

TEST_F(Atlas, FillsBetweenPicturesOfOnePageStayInItsDrawCall) {
  auto fill = Rect::create(300, 300, 40, 40);
  fill->setFillColor(0.2f, 0.6f, 0.8f);
  layer().insert(image("a.png", 200, 300, 2, 0));
  layer().insert(fill);
  layer().insert(image("b.png", 400, 300, 2, 0));
  auto c = grab(300, 300, 2);
  EXPECT_EQ(engine().stats().drawCalls, 1);
  EXPECT_EQ(engine().textures()->count(), 1u) << "a and b share their page";
  EXPECT_NEAR(int((c[0] >> 16) & 255), 51, 1);
  EXPECT_NEAR(int((c[0] >> 8) & 255), 153, 1);
  EXPECT_NEAR(int(c[0] & 255), 204, 1);

  // A fill drawn before any picture takes the page of the picture that follows.
  layer().clear();
  layer().insert(fill);
  layer().insert(image("b.png", 400, 300, 2, 0));
  grab(300, 300, 2);
  EXPECT_EQ(engine().stats().drawCalls, 1);

  // A picture in no page is a texture of its own: a switch.
  layer().insert(image("la.png", 500, 300, 2, 0));
  grab(300, 300, 2);
  EXPECT_EQ(engine().stats().drawCalls, 2);
}

// A label drawn between two pictures of one page: the second picture joins
// the first one's draw call when it lies apart from the label, and keeps its
// place above the label when it covers it.
TEST_F(Atlas, APictureJoinsAnEarlierDrawOfItsPageOnlyWhenNothingDrawnBetweenLiesUnderIt) {
  struct Case {
    const char* what;
    float labelX;  // the label's place; a is at 200, b at 400
    int draws;
    bool labelShowsAtA, labelShowsAtB;
  };
  const Case cases[] = {
      {"label apart from both", 300, 2, false, false},
      {"label over a, drawn after it", 200, 2, true, false},
      {"label under b, drawn before it", 400, 3, false, false},
  };
  // Red pixels in a grab: the label's letters (a is warm but never pure red
  // at its centre, b is blue).
  auto red = [](const std::vector<Uint32>& px) {
    int n = 0;
    for (Uint32 v : px) n += ((v >> 16) & 255) > 200 && ((v >> 8) & 255) < 60 && (v & 255) < 60;
    return n;
  };
  for (const Case& c : cases) {
    layer().clear();
    layer().insert(image("a.png", 200, 300, 8, 0));
    auto label = Text::create("8", c.labelX, 300, "fredoka", 30);
    label->color = {1, 0, 0, 1};
    layer().insert(label);
    layer().insert(image("b.png", 400, 300, 8, 0));
    auto atA = grab(200, 300, 12);
    EXPECT_EQ(engine().stats().drawCalls, c.draws) << c.what;
    auto atB = grab(400, 300, 12);
    auto between = grab(300, 300, 12);
    EXPECT_EQ(red(atA) > 10, c.labelShowsAtA) << c.what;
    EXPECT_EQ(red(atB) > 10, c.labelShowsAtB) << c.what;
    EXPECT_EQ(red(between) > 10, c.labelX == 300) << c.what;
    // b stays blue wherever the label is.
    int blue = 0;
    for (Uint32 v : atB) blue += (v & 0xffffff) == 0x0000ff;
    EXPECT_EQ(blue, static_cast<int>(atB.size())) << c.what;
  }
}

// What lies wholly beyond the screen's edges is not drawn; what reaches
// into the screen by a few pixels is.
TEST_F(Atlas, DrawsWhollyOffTheScreenAreLeftOut) {
  // The screen's left edge in content units.
  const float left = -engine().offsetX() / engine().scale();
  struct Case {
    float x;  // the centre of a picture 24 units wide
    int draws;
  };
  for (const Case& c : {Case{left - 3000, 0}, Case{left - 16, 0}, Case{left - 10, 1}, Case{left + 300, 1}}) {
    layer().clear();
    layer().insert(image("a.png", c.x, 300, 2, 0));
    auto fill = Rect::create(c.x, 100, 24, 24);
    fill->setFillColor(1, 0, 0);
    layer().insert(fill);
    grab(300, 300, 2);
    EXPECT_EQ(engine().stats().drawCalls, c.draws) << "at " << c.x - left << " from the left edge";
  }
}

// Only what a picture shows counts: a label over the transparent part of a
// later picture's box lets it join an earlier draw of its texture, a label
// under its visible part does not.
TEST_F(Atlas, ALabelOverTheTransparentPartOfAPictureDoesNotKeepItApart) {
  struct Case {
    const char* what;
    float labelX;  // the second picture's red square spans 396..404
    int draws;
  };
  const Case cases[] = {{"label beside the square", 426, 2}, {"label on the square", 402, 3}};
  for (const Case& c : cases) {
    layer().clear();
    layer().insert(Image::create("m.png", 40, 40));
    layer().children().back()->setPos(200, 300);
    auto label = Text::create("8", c.labelX, 300, "fredoka", 30);
    layer().insert(label);
    layer().insert(Image::create("m.png", 40, 40));
    layer().children().back()->setPos(400, 300);
    const auto centre = grab(400, 300, 2);
    EXPECT_EQ(engine().stats().drawCalls, c.draws) << c.what;
    for (Uint32 v : centre) EXPECT_EQ(v & 0xffffff, 0xff0000u) << c.what << ": the square stays over the label";
  }
}

// A frame of a sheet packed frame by frame, drawn from its cut box at its
// place: the same pixels as the frame drawn from the whole sheet, at the
// scales a firework is drawn at and beyond, turned, and at fractional places.
TEST_F(Atlas, ASheetsFrameCutToWhatItShowsDrawsTheSamePixelsAsTheWholeFrame) {
  struct Pose {
    float x, y, scale, rotation;
  };
  const Pose poses[] = {{300, 300, 1, 0}, {300.37f, 300.61f, 0.6f, 0}, {400.5f, 300.25f, 1.6f, 0},
                        {500.2f, 300.7f, 3.3f, 17}, {600, 300, 7.5f, -40}};
  for (const Pose& p : poses) {
    layer().clear();
    engine().render(false);
    engine().textures()->releaseUnused();
    layer().insert(sprite("s.png", 1, p.x, p.y, p.scale, p.rotation));
    const auto cut = grab(static_cast<int>(p.x), static_cast<int>(p.y), 90);
    EXPECT_EQ(engine().textures()->count(), 1u) << "drawn from the frames' page, not the sheet";
    layer().clear();
    layer().insert(sprite("ls.png", 1, p.x, p.y, p.scale, p.rotation));
    const auto whole = grab(static_cast<int>(p.x), static_cast<int>(p.y), 90);
    EXPECT_LE(maxDiff(cut, whole), 1) << "at scale " << p.scale << " turned " << p.rotation;
    int lit = 0;
    for (Uint32 v : cut) lit += (v & 0xffffff) != 0;
    EXPECT_GT(lit, 10) << "the frame was drawn";
  }
  // The empty frame draws nothing.
  layer().clear();
  layer().insert(sprite("s.png", 2, 300, 300, 1, 0));
  grab(300, 300, 2);
  EXPECT_EQ(engine().stats().drawCalls, 0);
}

// A picture is drawn over the part of its box that shows only: the same
// pixels as its whole box copied by the renderer, mirrored, turned, scaled
// and at fractional places, over a backdrop.
TEST_F(Atlas, APictureDrawnOverWhatItShowsLooksAsItsWholeBoxDrawn) {
  struct Pose {
    float x, y, scale, rotation;
    bool mirrored;
  };
  const Pose poses[] = {{300, 300, 1, 0, false}, {400.4f, 300.7f, 3, 0, true}, {500.3f, 320.2f, 2.2f, 25, true},
                        {650, 300, 4.5f, -70, false}};
  for (const Pose& p : poses) {
    SCOPED_TRACE("at scale " + std::to_string(p.scale) + " turned " + std::to_string(p.rotation));
    auto backdrop = [&] {
      layer().clear();
      auto b = Rect::create(480, 360, 960, 720);
      b->setFillColor(0.2f, 0.3f, 0.6f);
      layer().insert(b);
    };
    backdrop();
    auto q = Image::create("q.png", 40, 40);
    q->setPos(p.x, p.y);
    q->xScale = p.mirrored ? -p.scale : p.scale;
    q->yScale = p.scale;
    q->rotation = p.rotation;
    layer().insert(q);
    const auto drawn = grab(static_cast<int>(p.x), static_cast<int>(p.y), 100);
    EXPECT_LT(engine().stats().blendedScreens * 1280 * 720, 0.2 * (40 * p.scale) * (40 * p.scale))
        << "only the block's part of the box is laid on";
    // The reference: the whole texture copied by the renderer itself.
    backdrop();
    engine().render(false);
    TexRef t = engine().textures()->image("q.png");
    ASSERT_TRUE(t.tex);
    ASSERT_EQ(t.pw, 40);
    const float side = 40 * p.scale * engine().scale();
    const SDL_FRect dst{p.x * engine().scale() + engine().offsetX() - side / 2,
                        p.y * engine().scale() + engine().offsetY() - side / 2, side, side};
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    SDL_RenderCopyExF(engine().renderer(), t.tex, nullptr, &dst, p.rotation, nullptr,
                      p.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    std::vector<Uint32> whole(drawn.size());
    const int sx = static_cast<int>(p.x * engine().scale() + engine().offsetX());
    const int sy = static_cast<int>(p.y * engine().scale() + engine().offsetY());
    SDL_Rect r{sx - 100, sy - 100, 200, 200};
    SDL_RenderReadPixels(engine().renderer(), &r, SDL_PIXELFORMAT_ARGB8888, whole.data(), 200 * 4);
    EXPECT_LE(maxDiff(drawn, whole), 2);
    int red = 0;
    for (Uint32 v : drawn) red += ((v >> 16) & 255) > 200;
    EXPECT_GT(red, 20) << "the block was drawn";
  }
}

// Pictures each drawn over its own soft shadow, in a row where each pair
// overlaps the last: the shadows and the pictures come from one page, in one
// draw call, and the picture looks as it did from its atlas page.
TEST_F(Atlas, PicturesOverTheirBlurredShadowsDrawFromOnePageAndLookTheSame) {
  layer().insert(image("a.png", 300.4f, 300.3f, 3, 10));
  const auto fromAtlas = grab(300, 300, 30);
  layer().clear();
  for (int i = 0; i < 6; ++i) {
    auto pair = Group::create();
    pair->x = 200 + 15.f * i;
    pair->y = 400;
    pair->setScale(1 + 0.5f * i);
    auto shadow = image("a.png", 3, 3, 1, 0);
    shadow->tint = {0, 0, 0, 1};
    shadow->blur = 2;
    shadow->alpha = 0.3f;
    pair->insert(shadow);
    pair->insert(image("a.png", 0, 0, 1, 0));
    layer().insert(pair);
  }
  grab(300, 400, 2);
  EXPECT_EQ(engine().stats().drawCalls, 1);
  layer().clear();
  layer().insert(image("a.png", 300.4f, 300.3f, 3, 10));
  EXPECT_LE(maxDiff(grab(300, 300, 30), fromAtlas), 1) << "the copy beside the shadow draws as the atlas's";
}

}  // namespace

namespace {

class TextPages : public ::testing::Test {
 protected:
  void SetUp() override {
    setAssetRoot(CM_ASSET_DIR);
    EngineConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(engine().init(cfg));
  }
  void TearDown() override { engine().shutdown(); }
  Group& layer() { return *engine().scenesLayer(); }
};

TEST_F(TextPages, LabelsAndFillsBetweenThemDrawInOneCallAndThePageGoesWithItsLabels) {
  auto sum = Text::create("12 + 7 =", 300, 300, "fredoka", 40);
  auto box = Rect::create(500, 300, 60, 60);
  box->setFillColor(1, 1, 1);
  auto answer = Text::create("19", 500, 300, "fredoka", 40);
  answer->color = {0.9f, 0.2f, 0.1f, 1};
  auto relief = Text::create("Well done", 300, 450, "fredoka", 30);
  relief->embossed = true;
  for (auto n : std::initializer_list<NodePtr>{sum, box, answer, relief}) layer().insert(n);
  engine().render(false);
  EXPECT_EQ(engine().stats().drawCalls, 1);
  const size_t withLabels = engine().textures()->bytes();
  EXPECT_GT(withLabels, 0u);

  // Changed text is a new label in the same page.
  answer->setText("20");
  engine().render(false);
  EXPECT_EQ(engine().stats().drawCalls, 1);
  EXPECT_EQ(engine().textures()->bytes(), withLabels);

  // A label that changes all the time (a score) takes the place its last
  // text left: the page never fills up.
  for (int n = 100; n < 600; ++n) {
    answer->setText(std::to_string(n));
    engine().render(false);
    engine().textures()->releaseUnused();
  }
  EXPECT_EQ(engine().textures()->bytes(), withLabels);
  EXPECT_EQ(engine().stats().drawCalls, 1);

  layer().clear();
  engine().render(false);
  engine().textures()->releaseUnused();
  EXPECT_EQ(engine().textures()->bytes(), 0u) << "no label drawn: the page is gone";
}

// The pages of the scene every other one returns to stay loaded once kept;
// labels drawn with them are not kept.
TEST_F(Atlas, KeptPagesOutliveTheReleaseOfALeftSceneAndLabelsDoNot) {
  layer().insert(Image::create("a.png", 40, 40));
  layer().children().back()->setPos(200, 300);
  layer().insert(Text::create("7", 400, 300, "fredoka", 30));
  engine().render(false);
  ASSERT_EQ(engine().textures()->count(), 2u) << "the page and the label";
  const size_t pageBytes = engine().textures()->bytes();
  engine().textures()->keepPagesDrawn();
  layer().clear();
  engine().render(false);
  engine().textures()->releaseUnused();
  EXPECT_EQ(engine().textures()->count(), 1u) << "the picture's page stays, the label goes";
  EXPECT_GT(engine().textures()->bytes(), 0u);
  EXPECT_LT(engine().textures()->bytes(), pageBytes);
}

TEST_F(Atlas, APageDecodedAheadDrawsAsOneDecodedOnItsFirstDrawAndABrokenOneFallsBack) {
  layer().insert(image("a.png", 300, 300, 3, 0));
  const auto reference = grab(300, 300, 20);
  layer().clear();

  // Again with the page of a and b decoded from the start; m is in no page.
  engine().shutdown();
  EngineConfig cfg;
  cfg.headless = true;
  cfg.screenW = 1280;
  cfg.screenH = 720;
  cfg.decodeAhead = {"a.png", "b.png", "m.png"};
  ASSERT_TRUE(engine().init(cfg));
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 1u) << "one page holds a and b";
  layer().insert(image("a.png", 300, 300, 3, 0));
  EXPECT_EQ(maxDiff(grab(300, 300, 20), reference), 0);
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 0u) << "the draw took the decoded page";
  layer().clear();

  // A page that cannot be decoded: its pictures load from their own files,
  // as without decoding ahead.
  engine().shutdown();
  std::ofstream(dir / "1x/atlas/t-0.png", std::ios::trunc) << "not a picture";
  cfg.decodeAhead = {"a.png"};
  ASSERT_TRUE(engine().init(cfg));
  layer().insert(image("a.png", 300, 300, 3, 0));
  EXPECT_LE(maxDiff(grab(300, 300, 20), reference), 2);
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 0u);

  // Pages asked for and never drawn go with the cache (no leak when shut down).
  engine().shutdown();
  cfg.decodeAhead = {"s.png#1"};
  ASSERT_TRUE(engine().init(cfg));
}

// On a screen of 1.5 pixels per content unit the 2x pictures are made at
// 1.5x: three quarters of the pixels a side, a page whether decoded ahead or
// on its first draw, and a picture drawn from one looks as its own file.
TEST_F(Atlas, PagesAreMadeAtTheScreensDensityBetween1xAnd2x) {
  for (bool ahead : {false, true}) {
    engine().shutdown();
    EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = 1440;
    cfg.screenH = 1080;
    if (ahead) cfg.decodeAhead = {"a.png"};
    ASSERT_TRUE(engine().init(cfg));
    ASSERT_FLOAT_EQ(engine().scale(), 1.5f);
    EXPECT_FLOAT_EQ(engine().textures()->pageDensity(), 1.5f);
    for (float scale : {1.f, 2.37f, 0.61f}) {
      auto fromPage = image("a.png", 300.37f, 300.61f, scale, 0);
      layer().insert(fromPage);
      auto page = grab(300, 300, 40);
      EXPECT_EQ(engine().textures()->bytes(), size_t(60) * 21 * 4) << "the page at 1.5x, and nothing else";
      fromPage->removeSelf();
      auto loose = image("la.png", 300.37f, 300.61f, scale, 0);
      layer().insert(loose);
      auto own = grab(300, 300, 40);
      loose->removeSelf();
      // No blue from the neighbour, and the gradient where it was.
      EXPECT_LE(maxDiff(page, own), 12) << "at scale " << scale << (ahead ? ", decoded ahead" : "");
      int lit = 0;
      for (Uint32 v : page) lit += (v & 0xffffff) != 0;
      EXPECT_GT(lit, 30) << "the picture was drawn";
      engine().textures()->clear();
    }
    // A picture in no page too: "m" is 80 x 80 pixels at 2x.
    auto m = Image::create("m.png", 40, 40);
    m->setPos(300, 300);
    layer().insert(m);
    const auto px = grab(300, 300, 4);
    EXPECT_EQ(engine().textures()->bytes(), size_t(60) * 60 * 4);
    EXPECT_EQ(px[0] & 0xffffff, 0xff0000u) << "its red square in its middle";
    m->removeSelf();
  }
}

// A scene whose view holds the picture a, hidden.
class HiddenA : public Scene {
 public:
  void create(Group& view) override {
    auto img = Image::create("a.png", kW, kH);
    img->setPos(300, 300);
    img->setScale(3);
    img->isVisible = false;
    img->name = "a";
    view.insert(img);
  }
};

// A scene's pages start decoding when its view is made, and are loaded on
// frames of their own while its pictures are still hidden (a scene coming in
// is made while the one before it fades out); a page asked for that no scene
// drew goes when the scene change ends.
TEST_F(Atlas, AScenesPagesAreDecodedWhenItsViewIsMadeAndLoadedBeforeTheyShow) {
  auto& m = engine().scenes();
  m.registerScene("hidden", [] { return std::make_unique<HiddenA>(); });
  ASSERT_TRUE(m.gotoScene("hidden", Effect::Fade, 300));
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 1u);
  for (int i = 0; i < 200 && engine().textures()->count() == 0; ++i) {
    engine().render(false);
    SDL_Delay(1);
  }
  EXPECT_EQ(engine().textures()->count(), 1u) << "the page, loaded while its picture is hidden";
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 0u);
  engine().advance(400);  // the change ends
  ASSERT_FALSE(m.transitioning());
  Node* a = m.current()->view()->children().front().get();
  a->isVisible = true;
  const auto shown = grab(300, 300, 20);
  EXPECT_EQ(engine().textures()->count(), 1u) << "nothing more to load when it shows";
  a->isVisible = false;

  // Asked for and not drawn when the change ends: dropped, and decoded on the
  // first draw instead, with the same pixels.
  engine().render(false);
  engine().textures()->releaseUnused();
  ASSERT_EQ(engine().textures()->count(), 0u);
  engine().textures()->decodeAhead({"a.png"});
  engine().textures()->releaseUnused();
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 0u);
  EXPECT_EQ(engine().textures()->count(), 0u);
  a->isVisible = true;
  EXPECT_EQ(maxDiff(grab(300, 300, 20), shown), 0);
}

// A scene that draws nothing yet holds the picture a (a game whose turns
// build their own backdrops once it has faded in).
class HoldsA : public Scene {
 public:
  HoldsA() { picturesHeld = {"a.png"}; }
};

// Its page is decoded as soon as the view is made, loaded on a frame of its
// own, and stays while the scene is on screen though nothing draws it, over
// the releases an overlay's coming and going make; leaving the scene lets it go.
TEST_F(Atlas, AScenesHeldPicturesAreDecodedWhenItsViewIsMadeAndStayWhileItIsOnScreen) {
  auto& m = engine().scenes();
  m.registerScene("holds", [] { return std::make_unique<HoldsA>(); });
  m.registerScene("plain", [] { return std::make_unique<Scene>(); });
  ASSERT_TRUE(m.gotoScene("holds"));
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 1u);
  for (int i = 0; i < 200 && engine().textures()->count() == 0; ++i) {
    engine().render(false);
    SDL_Delay(1);
  }
  EXPECT_EQ(engine().textures()->count(), 1u) << "the held page, loaded though nothing drew it";
  ASSERT_TRUE(m.showOverlay("plain", false));
  engine().render(false);
  m.hideOverlay();
  engine().render(false);
  EXPECT_EQ(engine().textures()->count(), 1u) << "still held under and after the overlay";
  ASSERT_TRUE(m.gotoScene("plain"));
  engine().render(false);
  EXPECT_EQ(engine().textures()->count(), 0u) << "the scene that held it is gone";
}

// A scene that draws the picture a only later on, from a page decoded ahead
// and not loaded (an overlay's effect that starts once it has faded in).
class DecodesA : public Scene {
 public:
  DecodesA() { picturesDecoded = {"a.png"}; }
};

// Its page is decoded when the view is made and stays decoded, not loaded,
// over the frames of the change and the release at its end; the first draw
// of a loads it, with the pixels of a page loaded at once.
TEST_F(Atlas, AScenesDecodedPicturesWaitDecodedForTheirFirstDraw) {
  layer().insert(image("a.png", 300, 300, 3, 0));
  const auto reference = grab(300, 300, 20);
  layer().clear();
  engine().render(false);
  engine().textures()->releaseUnused();
  ASSERT_EQ(engine().textures()->count(), 0u);

  auto& m = engine().scenes();
  m.registerScene("decodes", [] { return std::make_unique<DecodesA>(); });
  ASSERT_TRUE(m.gotoScene("decodes", Effect::Fade, 300));
  for (int i = 0; i < 100; ++i) {
    engine().render(false);
    SDL_Delay(1);
  }
  EXPECT_EQ(engine().textures()->count(), 0u) << "no frame loaded the page";
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 1u);
  engine().advance(400);  // the change ends
  ASSERT_FALSE(m.transitioning());
  engine().render(false);  // and the release after it
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 1u) << "still decoded after the release";
  m.current()->view()->insert(image("a.png", 300, 300, 3, 0));
  EXPECT_EQ(maxDiff(grab(300, 300, 20), reference), 0);
  EXPECT_EQ(engine().textures()->count(), 1u);
  EXPECT_EQ(engine().textures()->pagesDecodingAhead(), 0u) << "the draw took the decoded page";
}

}  // namespace
