// The atlas pages against the pictures they hold: each picture is copied
// exactly into its rectangle with its edge repeated around it, no two
// rectangles (with their repeated edges) overlap, every page has its white
// block, and every picture small enough for a page is in one.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Loads the atlas maps and pages of one density, then compares them pixel by pixel with the loose
// pictures and the firework sheet they were packed from. Both tests run once per density, with
// root() choosing the tree. Surfaces are converted to one 32-bit format first, so a pixel compares
// as a single number. Faults in single pictures are gathered in a string and reported together at
// the end, while a fault that would make later indexing or pixel reads invalid stops the test at
// once.
const fs::path kAssets = CM_ASSET_DIR;
constexpr int kPageSideMax = 4096;

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The result owns its surface and is null when loading or converting fails, so callers test it
// before use. The loaded original is freed here once the converted copy exists.
Surface loadRgba(const fs::path& p) {
  SDL_Surface* raw = IMG_Load(p.string().c_str());
  if (!raw) return {nullptr, SDL_FreeSurface};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return {s, SDL_FreeSurface};
}

// Rows are stepped by pitch, which may be larger than four bytes times the width. There is no
// bounds check, so callers prove that x and y are inside first. On a little-endian machine the
// alpha byte of RGBA32 is the top one, which is what the shifts by 24 below read.
Uint32 pixel(const SDL_Surface* s, int x, int y) {
  return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
}

struct Box {
  int x, y, w, h;
  std::string what;
};
// Boxes are half-open, so neighbours that only touch do not overlap: one at x 0 with width 10 and
// one at x 10 pass.
bool overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The maps of one density: file name -> parsed map.
std::map<std::string, json> readMaps(const fs::path& dir) {
  std::map<std::string, json> out;
  // With an error code a missing directory gives an empty map instead of an exception, and the
  // size check in the test then reports it.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") {
      std::ifstream in(e.path());
      out[e.path().filename().string()] = json::parse(in);
    }
  return out;
}

class AtlasPages : public ::testing::TestWithParam<int> {
 protected:
  fs::path root() const { return GetParam() == 1 ? kAssets / "1x" : kAssets; }
};

TEST_P(AtlasPages, HoldEachPictureExactlyWithItsEdgeRepeatedAndNothingOverlapping) {
  const fs::path dir = root() / "atlas";
  auto maps = readMaps(dir);
  ASSERT_GT(maps.size(), 5u) << "no atlas maps under " << dir;
  std::map<std::string, std::string> seen;  // picture -> map
  std::string wrong;
  size_t pictures = 0;
  for (const auto& [file, map] : maps) {
    ASSERT_EQ(map.at("density").get<double>(), GetParam()) << file;
    const int ex = map.at("extrude").get<int>();
    EXPECT_GE(ex, 1) << file << ": a linear filter reads one texel beyond the edge";
    // Pages and boxes grow together, so the page number in a picture's entry indexes both.
    std::vector<Surface> pages;
    std::vector<std::vector<Box>> boxes;
    for (const auto& pg : map.at("pages")) {
      auto s = loadRgba(dir / pg.at("file").get<std::string>());
      ASSERT_TRUE(s) << file << ": page " << pg.at("file");
      EXPECT_EQ(s->w, pg.at("w").get<int>());
      EXPECT_EQ(s->h, pg.at("h").get<int>());
      EXPECT_LE(std::max(s->w, s->h), kPageSideMax);
      const auto& w = pg.at("white");
      const int wx = w[0], wy = w[1], ww = w[2], wh = w[3];
      ASSERT_GT(ww, 0);
      ASSERT_GT(wh, 0);
      // The block and the texels a filter reads around its centre are white.
      for (int y = wy; y < wy + wh; ++y)
        for (int x = wx; x < wx + ww; ++x)
          if (pixel(s.get(), x, y) != 0xffffffffu) wrong += "\n  " + file + ": white block not white";
      // The white block is entered with the same margin as a picture: a 4 x 4 block at 10, 10 with
      // an extrude of 1 takes up 6 x 6 from 9, 9. A picture's repeated edge may not run into that
      // margin either.
      boxes.push_back({{wx - ex, wy - ex, ww + 2 * ex, wh + 2 * ex, "white"}});
      pages.push_back(std::move(s));
    }
    for (const auto& [name, at] : map.at("pictures").items()) {
      ++pictures;
      // A picture belongs in one map only; a second map that lists it is reported with both file
      // names.
      if (seen.count(name)) wrong += "\n  " + name + " in " + seen[name] + " and " + file;
      seen[name] = file;
      const int page = at.at("page"), x = at.at("x"), y = at.at("y"), w = at.at("w"), h = at.at("h");
      ASSERT_GE(page, 0);
      ASSERT_LT(page, static_cast<int>(pages.size()));
      SDL_Surface* pg = pages[page].get();
      // This must come before the pixel loop, which reads the margin on all four sides without
      // checking.
      ASSERT_TRUE(x - ex >= 0 && y - ex >= 0 && x + w + ex <= pg->w && y + h + ex <= pg->h) << name;
      if (name.find('#') != std::string::npos) {
        // A sheet's frame: checked against its sheet below.
        boxes[page].push_back({x - ex, y - ex, w + 2 * ex, h + 2 * ex, name});
        continue;
      }
      auto loose = loadRgba(root() / name);
      ASSERT_TRUE(loose) << name << " has no file of its own at " << GetParam() << "x";
      if (loose->w != w || loose->h != h) {
        wrong += "\n  " + name + ": size differs from its file";
        continue;
      }
      bool same = true, opaque = true;
      // The loops cover the picture and its margin, and the clamp turns a margin position into the
      // nearest edge pixel. With w = 10 and ex = 2, column -2 is compared with column 0 and column
      // 11 with column 9.
      for (int j = -ex; j < h + ex && same; ++j)
        for (int i = -ex; i < w + ex; ++i) {
          const Uint32 want = pixel(loose.get(), std::clamp(i, 0, w - 1), std::clamp(j, 0, h - 1));
          if (pixel(pg, x + i, y + j) != want) {
            same = false;
            break;
          }
          if ((want >> 24) != 0xff) opaque = false;
        }
      if (!same) wrong += "\n  " + name + ": page pixels differ from its file (or its repeated edge)";
      // The opaque flag is judged only after a full match, because a mismatch leaves the loops
      // early with some pixels unread.
      if (same && at.at("opaque").get<bool>() != opaque) wrong += "\n  " + name + ": opaque flag wrong";
      boxes[page].push_back({x - ex, y - ex, w + 2 * ex, h + 2 * ex, name});
    }
    for (const auto& list : boxes)
      for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
          if (overlap(list[i], list[j])) wrong += "\n  " + file + ": " + list[i].what + " overlaps " + list[j].what;
  }
  EXPECT_GT(pictures, 300u);
  EXPECT_TRUE(wrong.empty()) << wrong;

  // Every picture that fits a page is in one, but the 2048 game's panel,
  // drawn alone, and the firework sheet, whose frames are packed one by one.
  std::string outside;
  for (const auto& e : fs::recursive_directory_iterator(root())) {
    if (!e.is_regular_file() || e.path().extension() != ".png") continue;
    const std::string rel = fs::relative(e.path(), root()).generic_string();
    // The pages themselves are not pictures to be packed. The 1x tree lies inside the 2x root, so
    // it is skipped there and gets its own run with its own root.
    if (rel.rfind("atlas/", 0) == 0 || rel.rfind("1x/", 0) == 0 || rel.rfind("contact-sheet", 0) == 0) continue;
    if (rel == "images/fireworks.png" || rel == "images/2048.png" || seen.count(rel)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    // In a PNG the width and height are big-endian numbers at offsets 16 and 20, so the first 24
    // bytes are enough and nothing is decoded. A picture with either side above 2048 may stay
    // outside the pages.
    unsigned char hd[24] = {};
    in.read(reinterpret_cast<char*>(hd), 24);
    auto be = [&](int o) { return hd[o] << 24 | hd[o + 1] << 16 | hd[o + 2] << 8 | hd[o + 3]; };
    if (be(16) <= 2048 && be(20) <= 2048) outside += "\n  " + rel;
  }
  EXPECT_TRUE(outside.empty()) << "pictures in no page:" << outside;
}

// The firework sheet, packed frame by frame: each frame's cut box holds the
// frame's pixels exactly, with one transparent pixel around what it shows
// (where the frame leaves room), and nothing visible is cut away; the pages
// take a fraction of the sheet's pixels.
TEST_P(AtlasPages, HoldTheFireworkSheetFrameByFrameCutToWhatEachShows) {
  const fs::path dir = root() / "atlas";
  std::ifstream in(dir / "fireworks.json");
  ASSERT_TRUE(in) << "no map of the firework sheet";
  const json map = json::parse(in);
  const std::string name = "images/fireworks.png";
  ASSERT_TRUE(map.at("sheets").contains(name));
  const auto& info = map.at("sheets").at(name);
  const int fw = info.at("frame_w"), fh = info.at("frame_h"), frames = info.at("frames");
  EXPECT_EQ(fw, 350 * GetParam());
  EXPECT_EQ(fh, 332 * GetParam());
  EXPECT_EQ(frames, 25);
  auto sheet = loadRgba(root() / name);
  ASSERT_TRUE(sheet);
  std::vector<Surface> pages;
  long pagePixels = 0;
  for (const auto& pg : map.at("pages")) {
    pages.push_back(loadRgba(dir / pg.at("file").get<std::string>()));
    ASSERT_TRUE(pages.back());
    pagePixels += long(pages.back()->w) * pages.back()->h;
  }
  const int cols = sheet->w / fw;
  std::string wrong;
  int empty = 0;
  for (int f = 1; f <= frames; ++f) {
    // Frames count from 1 and fill the sheet row by row. With five columns, frame 7 would sit in
    // the second column of the second row.
    const int fx = ((f - 1) % cols) * fw, fy = ((f - 1) / cols) * fh;
    const std::string key = name + "#" + std::to_string(f);
    // A frame missing from the map keeps this empty box. Each of its pixels then counts as cut
    // away, so a visible one is a fault, and the null page is not read.
    int bx = 0, by = 0, bw = 0, bh = 0;
    SDL_Surface* pg = nullptr;
    int px = 0, py = 0;
    if (map.at("pictures").contains(key)) {
      const auto& at = map.at("pictures").at(key);
      bx = at.at("trim")[0], by = at.at("trim")[1], bw = at.at("w"), bh = at.at("h");
      pg = pages.at(at.at("page").get<int>()).get();
      px = at.at("x"), py = at.at("y");
      ASSERT_TRUE(bx >= 0 && by >= 0 && bx + bw <= fw && by + bh <= fh) << key;
    } else {
      ++empty;
    }
    // The first fault of the frame, if any.
    auto fault = [&]() -> std::string {
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
          const Uint32 want = pixel(sheet.get(), fx + x, fy + y);
          const bool visible = (want >> 24) != 0;
          if (!(x >= bx && x < bx + bw && y >= by && y < by + bh)) {
            if (visible) return "a visible pixel cut away";
            continue;
          }
          // The trim offset is taken off again: the frame's pixel at bx, by is the page's pixel at
          // px, py.
          if (pixel(pg, px + x - bx, py + y - by) != want) return "page pixels differ from the frame";
          // The rim must be transparent except where it lies on the frame's own border, since
          // there the frame has no further pixel to give.
          const bool rim = x == bx || y == by || x == bx + bw - 1 || y == by + bh - 1;
          const bool frameEdge = x == 0 || y == 0 || x == fw - 1 || y == fh - 1;
          if (rim && !frameEdge && visible) return "no transparent pixel around what it shows";
        }
      return "";
    };
    if (const std::string f = fault(); !f.empty()) wrong += "\n  " + key + ": " + f;
  }
  EXPECT_TRUE(wrong.empty()) << wrong;
  EXPECT_EQ(empty, 1) << "the last frame, the burnt-out burst, shows nothing";
  // The pages together must stay under six tenths of the sheet's area.
  EXPECT_LT(pagePixels, long(sheet->w) * sheet->h * 6 / 10) << "the frames' pages against the whole sheet";
}

// The suffixes come out as d2x and d1x, so a failing test names its density.
INSTANTIATE_TEST_SUITE_P(Densities, AtlasPages, ::testing::Values(2, 1),
                         [](const auto& info) { return "d" + std::to_string(info.param) + "x"; });

}  // namespace
