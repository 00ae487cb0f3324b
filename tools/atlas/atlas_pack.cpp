// Packs built pictures into atlas pages, so that what a scene draws together
// comes from one texture and is drawn in one call.
//
//   atlas_pack --root DIR --group NAME --out FILE.json [--max-side N] [--density D]
//              [--sheet SHEET.png:WxH]... PICTURE.png...
//
// PICTURE paths are relative to DIR (the logical names the code uses). The
// pages are written beside FILE.json as NAME-0.png, NAME-1.png, ...; the map
// FILE.json lists each page and, per picture, its page, its rectangle in pixels,
// whether it is fully opaque and the box of its pixels with any alpha
// ("visible": x, y, w, h within the picture; w and h 0 when nothing shows). Every page starts with a white block, so that
// plain fills can draw from the page in use.
//
// A sheet (--sheet, frames of W x H content units laid out row-major) is not
// packed whole: each frame is cut to the box of its visible pixels, with one
// transparent pixel kept around them, and packed as the picture SHEET.png#N
// (N from 1) with "trim": [x, y] its place in the frame. The map's "sheets"
// gives each sheet's frame size in pixels and its number of frames; a frame
// without a visible pixel is in no page. A frame drawn from its cut box at its
// place shows the same pixels as the whole frame: the pixel kept around the
// box is as transparent as everything cut away.
//
// Each picture is surrounded by kExtrude pixels copied from its own edge: a
// linear filter sampling at the picture's border then reads the picture's own
// edge, as it would from a texture of its own, and never a neighbour.
// Pictures too large for a page of their own kind (a side over kLooseSide, or
// more than kLooseArea pixels) are left out and load from their own file.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

constexpr int kExtrude = 2;
constexpr int kWhite = 4;  // the white block's side, before its own extrusion
constexpr int kPreferredSide = 2048;
constexpr int kLooseSide = 2048;
constexpr long kLooseArea = 2048L * 2048;

struct Pic {
  std::string name;
  SDL_Surface* s = nullptr;  // RGBA32
  int w = 0, h = 0;          // with extrusion
  int page = -1, x = 0, y = 0;
  bool opaque = false;
  bool white = false;
  SDL_Rect visible{0, 0, 0, 0};  // the box of its pixels with any alpha
  bool frame = false;        // a frame of a sheet, cut at (trimX, trimY) of it
  int trimX = 0, trimY = 0;
};

struct Sheet {
  std::string name;
  double frameW = 0, frameH = 0;  // content units
  int pw = 0, ph = 0, frames = 0;  // frame size in pixels, number of frames
};

// The box of pixels with any alpha in a part of a surface, grown by `margin`
// within the part; false when the part is fully transparent.
bool visibleBox(SDL_Surface* s, const SDL_Rect& part, int margin, SDL_Rect& out) {
  int x0 = part.w, y0 = part.h, x1 = -1, y1 = -1;
  for (int y = 0; y < part.h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + (part.y + y) * s->pitch + part.x * 4;
    for (int x = 0; x < part.w; ++x)
      if (row[x * 4 + 3]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return false;
  x0 = std::max(0, x0 - margin);
  y0 = std::max(0, y0 - margin);
  x1 = std::min(part.w - 1, x1 + margin);
  y1 = std::min(part.h - 1, y1 + margin);
  out = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return true;
}

// Skyline bottom-left packer of one page of a fixed width and a height limit.
struct Skyline {
  struct Seg {
    int x, y, w;
  };
  int width, limit;
  std::vector<Seg> segs;
  int used = 0;  // height reached
  Skyline(int w, int h) : width(w), limit(h) { segs.push_back({0, 0, w}); }

  // The lowest place for a w x h box; false when none fits.
  bool find(int w, int h, int& bx, int& by, size_t& at) const {
    int bestY = limit + 1, bestW = 0;
    bool found = false;
    for (size_t i = 0; i < segs.size(); ++i) {
      if (segs[i].x + w > width) break;
      int y = 0, span = 0;
      for (size_t j = i; span < w && j < segs.size(); ++j) {
        y = std::max(y, segs[j].y);
        span += segs[j].w;
      }
      if (y + h > limit) continue;
      if (y < bestY || (y == bestY && segs[i].w < bestW)) {
        bestY = y;
        bestW = segs[i].w;
        bx = segs[i].x;
        by = y;
        at = i;
        found = true;
      }
    }
    return found;
  }
  bool place(int w, int h, int& bx, int& by) {
    size_t at = 0;
    if (!find(w, h, bx, by, at)) return false;
    // Replace the segments under [bx, bx + w) by one at by + h.
    std::vector<Seg> out;
    bool inserted = false;
    for (const Seg& s : segs) {
      const int s0 = s.x, s1 = s.x + s.w;
      if (s1 <= bx) {
        out.push_back(s);
        continue;
      }
      if (s0 < bx) out.push_back({s0, s.y, bx - s0});
      if (!inserted) {
        out.push_back({bx, by + h, w});
        inserted = true;
      }
      if (s1 > bx + w) out.push_back({std::max(s0, bx + w), s.y, s1 - std::max(s0, bx + w)});
    }
    // Merge neighbours at the same height.
    segs.clear();
    for (const Seg& s : out) {
      if (!segs.empty() && segs.back().y == s.y && segs.back().x + segs.back().w == s.x) segs.back().w += s.w;
      else segs.push_back(s);
    }
    used = std::max(used, by + h);
    return true;
  }
};

// A picture file as 32-bit RGBA, or null (with a message) when unreadable.
SDL_Surface* loadRgba(const fs::path& path) {
  SDL_Surface* raw = IMG_Load(path.string().c_str());
  if (!raw) {
    std::fprintf(stderr, "atlas_pack: cannot read %s: %s\n", path.string().c_str(), IMG_GetError());
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return s;
}

bool fullyOpaque(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4 + 3] != 255) return false;
  }
  return true;
}

// Copies the picture into the page at (x, y) (its extruded box) with its edge
// pixels repeated kExtrude times on every side.
void blitExtruded(SDL_Surface* page, const Pic& p) {
  const int w = p.w - 2 * kExtrude, h = p.h - 2 * kExtrude;
  auto* dst = static_cast<Uint8*>(page->pixels);
  for (int y = -kExtrude; y < h + kExtrude; ++y) {
    const int sy = std::clamp(y, 0, h - 1);
    Uint8* drow = dst + (p.y + kExtrude + y) * page->pitch + (p.x) * 4;
    if (p.white) {
      std::memset(drow, 255, static_cast<size_t>(p.w) * 4);
      continue;
    }
    const Uint8* srow = static_cast<const Uint8*>(p.s->pixels) + sy * p.s->pitch;
    for (int x = -kExtrude; x < w + kExtrude; ++x) {
      const int sx = std::clamp(x, 0, w - 1);
      std::memcpy(drow + (x + kExtrude) * 4, srow + sx * 4, 4);
    }
  }
}

int usage() {
  std::fprintf(stderr, "usage: atlas_pack --root DIR --group NAME --out FILE.json [--max-side N] [--density D] PICTURE.png...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root, out;
  std::string group;
  int maxSide = 4096;
  double density = 2;
  std::vector<std::string> names;
  std::vector<Sheet> sheets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--root") root = next();
    else if (a == "--group") group = next();
    else if (a == "--out") out = next();
    else if (a == "--max-side") maxSide = std::atoi(next().c_str());
    else if (a == "--density") density = std::atof(next().c_str());
    else if (a == "--sheet") {
      const std::string v = next();
      const size_t colon = v.rfind(':'), x = v.rfind('x');
      Sheet sh;
      if (colon == std::string::npos || x == std::string::npos || x < colon) return usage();
      sh.name = v.substr(0, colon);
      sh.frameW = std::atof(v.substr(colon + 1, x - colon - 1).c_str());
      sh.frameH = std::atof(v.substr(x + 1).c_str());
      if (sh.name.empty() || sh.frameW <= 0 || sh.frameH <= 0) return usage();
      sheets.push_back(sh);
    }
    else if (!a.empty() && a[0] == '-') return usage();
    else names.push_back(a);
  }
  if (root.empty() || out.empty() || group.empty() || maxSide < 64 || density <= 0) return usage();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  std::vector<Pic> pics;
  pics.reserve(names.size());
  for (const std::string& n : names) {
    fs::path path = root / n;
    SDL_Surface* s = loadRgba(path);
    if (!s) return 1;
    if (s->w > kLooseSide || s->h > kLooseSide || long(s->w) * s->h > kLooseArea ||
        s->w + 2 * kExtrude > maxSide || s->h + 2 * kExtrude > maxSide) {
      SDL_FreeSurface(s);
      continue;  // loads from its own file
    }
    Pic p;
    p.name = n;
    p.s = s;
    p.w = s->w + 2 * kExtrude;
    p.h = s->h + 2 * kExtrude;
    p.opaque = fullyOpaque(s);
    visibleBox(s, {0, 0, s->w, s->h}, 0, p.visible);
    pics.push_back(p);
  }
  // The sheets' frames, each cut to what it shows.
  for (Sheet& sh : sheets) {
    fs::path path = root / sh.name;
    SDL_Surface* s = loadRgba(path);
    if (!s) return 1;
    sh.pw = static_cast<int>(sh.frameW * density + 0.5);
    sh.ph = static_cast<int>(sh.frameH * density + 0.5);
    const int cols = s->w / sh.pw, rows = s->h / sh.ph;
    if (cols < 1 || rows < 1) {
      std::fprintf(stderr, "atlas_pack: %s is smaller than one frame\n", sh.name.c_str());
      SDL_FreeSurface(s);
      return 1;
    }
    sh.frames = cols * rows;
    for (int f = 0; f < sh.frames; ++f) {
      const SDL_Rect part{(f % cols) * sh.pw, (f / cols) * sh.ph, sh.pw, sh.ph};
      SDL_Rect box;
      if (!visibleBox(s, part, 1, box)) continue;
      SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_RGBA32);
      if (!cut) return 1;
      for (int y = 0; y < box.h; ++y)
        std::memcpy(static_cast<Uint8*>(cut->pixels) + y * cut->pitch,
                    static_cast<const Uint8*>(s->pixels) + (part.y + box.y + y) * s->pitch + (part.x + box.x) * 4,
                    static_cast<size_t>(box.w) * 4);
      if (box.w + 2 * kExtrude > maxSide || box.h + 2 * kExtrude > maxSide) {
        std::fprintf(stderr, "atlas_pack: a frame of %s does not fit a page\n", sh.name.c_str());
        return 1;
      }
      Pic p;
      p.name = sh.name + "#" + std::to_string(f + 1);
      p.s = cut;
      p.w = box.w + 2 * kExtrude;
      p.h = box.h + 2 * kExtrude;
      p.opaque = fullyOpaque(cut);
      visibleBox(cut, {0, 0, cut->w, cut->h}, 0, p.visible);
      p.frame = true;
      p.trimX = box.x;
      p.trimY = box.y;
      pics.push_back(p);
    }
    SDL_FreeSurface(s);
  }

  // The order: tallest first, then widest, then by name, so that a build
  // repeats the same pages. One white block per page goes in first.
  std::vector<Pic*> order;
  for (Pic& p : pics) order.push_back(&p);
  std::sort(order.begin(), order.end(), [](const Pic* a, const Pic* b) {
    if (a->h != b->h) return a->h > b->h;
    if (a->w != b->w) return a->w > b->w;
    return a->name < b->name;
  });

  // Packs into `count` pages of the given width and height limit, each with
  // a white block first; false when something does not fit.
  std::vector<Pic> whites;
  std::vector<std::pair<int, int>> sizes;
  auto tryPack = [&](int width, int limit, int count) {
    whites.assign(count, Pic{});
    std::vector<Skyline> pages;
    for (int i = 0; i < count; ++i) {
      pages.emplace_back(width, limit);
      whites[i].white = true;
      whites[i].w = whites[i].h = kWhite + 2 * kExtrude;
      whites[i].page = i;
      pages[i].place(whites[i].w, whites[i].h, whites[i].x, whites[i].y);
    }
    for (Pic* p : order) {
      bool placed = false;
      for (int i = 0; i < count && !placed; ++i)
        if (pages[i].place(p->w, p->h, p->x, p->y)) {
          p->page = i;
          placed = true;
        }
      if (!placed) return false;
    }
    sizes.clear();
    for (auto& s : pages) {
      int usedW = 0;
      for (auto& g : s.segs)
        if (g.y > 0) usedW = std::max(usedW, g.x + g.w);
      sizes.push_back({usedW, s.used});
    }
    return true;
  };
  // One page if the group fits in one: of the widths tried, the one that
  // wastes least, a page of at most the preferred side when it is nearly as
  // small. Else pages of the largest side.
  long best = -1, bestPreferred = -1;
  int bestW = 0, bestPreferredW = 0;
  for (int width = 128; width <= maxSide; width += 64) {
    if (!tryPack(width, maxSide, 1)) continue;
    const long area = long(sizes[0].first) * sizes[0].second;
    if (best < 0 || area < best) {
      best = area;
      bestW = width;
    }
    if (sizes[0].first <= kPreferredSide && sizes[0].second <= kPreferredSide && (bestPreferred < 0 || area < bestPreferred)) {
      bestPreferred = area;
      bestPreferredW = width;
    }
  }
  bool packed = false;
  if (bestPreferred >= 0 && bestPreferred <= best + best / 10) packed = tryPack(bestPreferredW, kPreferredSide, 1);
  else if (best >= 0) packed = tryPack(bestW, maxSide, 1);
  for (int count = 2; !packed && count <= 64; ++count) packed = tryPack(maxSide, maxSide, count);
  if (!packed) sizes.clear();
  if (sizes.empty() && !order.empty()) {
    std::fprintf(stderr, "atlas_pack: group %s does not fit\n", group.c_str());
    return 1;
  }

  // Write the pages and the map. Old pages of the group are removed first.
  const fs::path dir = out.parent_path();
  fs::create_directories(dir);
  for (int i = 0;; ++i) {
    fs::path old = dir / (group + "-" + std::to_string(i) + ".png");
    std::error_code ec;
    if (!fs::remove(old, ec)) break;
  }
  nlohmann::json map;
  map["group"] = group;
  map["density"] = density;
  map["extrude"] = kExtrude;
  map["pages"] = nlohmann::json::array();
  for (size_t i = 0; i < sizes.size(); ++i) {
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, sizes[i].first, sizes[i].second, 32, SDL_PIXELFORMAT_RGBA32);
    if (!page) return 1;
    SDL_FillRect(page, nullptr, 0);
    blitExtruded(page, whites[i]);
    for (const Pic* p : order)
      if (p->page == static_cast<int>(i)) blitExtruded(page, *p);
    const std::string file = group + "-" + std::to_string(i) + ".png";
    const fs::path tmp = dir / (file + ".tmp");
    if (IMG_SavePNG(page, tmp.string().c_str()) != 0) {
      std::fprintf(stderr, "atlas_pack: cannot write %s: %s\n", tmp.string().c_str(), IMG_GetError());
      return 1;
    }
    fs::rename(tmp, dir / file);
    SDL_FreeSurface(page);
    map["pages"].push_back({{"file", file},
                            {"w", sizes[i].first},
                            {"h", sizes[i].second},
                            {"white", {whites[i].x + kExtrude, whites[i].y + kExtrude, kWhite, kWhite}}});
  }
  nlohmann::json pictures = nlohmann::json::object();
  for (const Pic& p : pics) {
    pictures[p.name] = {{"page", p.page},
                        {"x", p.x + kExtrude},
                        {"y", p.y + kExtrude},
                        {"w", p.w - 2 * kExtrude},
                        {"h", p.h - 2 * kExtrude},
                        {"opaque", p.opaque},
                        {"visible", {p.visible.x, p.visible.y, p.visible.w, p.visible.h}}};
    if (p.frame) pictures[p.name]["trim"] = {p.trimX, p.trimY};
  }
  map["pictures"] = pictures;
  nlohmann::json sheetMap = nlohmann::json::object();
  for (const Sheet& sh : sheets) sheetMap[sh.name] = {{"frame_w", sh.pw}, {"frame_h", sh.ph}, {"frames", sh.frames}};
  map["sheets"] = sheetMap;
  for (Pic& p : pics) SDL_FreeSurface(p.s);

  const fs::path tmp = out.string() + ".tmp";
  {
    std::ofstream f(tmp);
    f << map.dump(1) << "\n";
    if (!f) return 1;
  }
  fs::rename(tmp, out);
  return 0;
}
