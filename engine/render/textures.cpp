#include "engine/render/textures.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace eng {

static SDL_Surface* loadSurface(const std::string& logical, const std::filesystem::path& path);
static void setVisibleBox(SDL_Surface* src, TexRef& r);

// An atlas page's side on a screen drawing `scale` of its pixels.
static int scaledSide(int side, float scale) {
  return scale >= 1 ? side : std::max(1, static_cast<int>(std::lround(side * scale)));
}

// The page resampled (linear filter) to w x h pixels; the page as it is when
// it has that size already. Null when it cannot be (the page is freed).
static SDL_Surface* fitPage(SDL_Surface* s, int w, int h) {
  if (!s || (s->w == w && s->h == h)) return s;
  SDL_Surface* src = s;
  if (s->format->BytesPerPixel != 4) {
    src = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!src) return nullptr;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, src->format->format);
  if (out && SDL_SoftStretchLinear(src, nullptr, out, nullptr) != 0) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  SDL_FreeSurface(src);
  return out;
}

Textures::~Textures() { clear(); }

void Textures::clear() {
  dropAhead();
  for (auto& [k, e] : map_)
    if (e.ref.tex && e.textPage < 0) SDL_DestroyTexture(e.ref.tex);
  map_.clear();
  for (TextPage& p : textPages_)
    if (p.tex) SDL_DestroyTexture(p.tex);
  textPages_.clear();
  bytes_ = 0;
  hasCopies_ = false;
}

void Textures::drop(Entry& e) {
  bytes_ -= e.bytes;
  if (e.textPage < 0) {
    if (e.ref.tex) SDL_DestroyTexture(e.ref.tex);
    return;
  }
  TextPage& p = textPages_[e.textPage];
  // Its place can take something of about its size later on.
  if (e.slot.w > 0) p.holes.push_back(e.slot);
  if (--p.labels > 0 || !p.tex) return;
  SDL_DestroyTexture(p.tex);
  bytes_ -= size_t(p.side) * p.side * 4;
  p = TextPage{};
}

bool Textures::placeTogether(const std::vector<SDL_Surface*>& srcs, int maxHeight, float density, bool pictures,
                             std::vector<Placement>& out) {
  constexpr int ex = 2, white = 4;
  out.clear();
  // Labels go into pages of kTextPageSide, and pictures (blurred variants and
  // their copies) into pages of their own, so that a scene's few of them keep
  // together; pages for anything taller than a quarter of kTextPageSide have
  // twice the side.
  int tallest = 0;
  for (SDL_Surface* s : srcs) tallest = std::max(tallest, s->h + 2 * ex);
  const int newSide = tallest > kTextPageSide / 4 ? 2 * kTextPageSide : kTextPageSide;
  for (SDL_Surface* s : srcs)
    if (s->w + 2 * ex > newSide || s->h + 2 * ex > std::min(maxHeight, newSide)) return false;
  // Room for a w x h box: the place of something gone, or a shelf, at most a
  // third taller than it; else a new shelf.
  // `taken`: the place given, which goes back as a hole when its label goes.
  auto fit = [](TextPage& p, int w, int h, SDL_Rect& taken) {
    for (size_t i = 0; i < p.holes.size(); ++i) {
      const SDL_Rect& hole = p.holes[i];
      if (hole.w >= w && hole.h >= h && hole.h <= h + h / 3 + 2 && hole.w <= w + w / 3 + 2) {
        taken = hole;
        p.holes.erase(p.holes.begin() + static_cast<long>(i));
        return true;
      }
    }
    for (auto& sh : p.shelves)
      if (sh.h >= h && sh.h <= h + h / 3 + 2 && sh.x + w <= p.side) {
        taken = {sh.x, sh.y, w, sh.h};
        sh.x += w;
        return true;
      }
    if (p.bottom + h > p.side || w > p.side) return false;
    p.shelves.push_back({p.bottom, h, w});
    taken = {0, p.bottom, w, h};
    p.bottom += h;
    return true;
  };
  // Room for all of them in one page, or nothing taken.
  std::vector<SDL_Rect> spots, taken;
  auto fitAll = [&](TextPage& p) {
    const TextPage before = p;
    spots.clear();
    taken.clear();
    for (SDL_Surface* s : srcs) {
      SDL_Rect t;
      if (!fit(p, s->w + 2 * ex, s->h + 2 * ex, t)) {
        p = before;
        return false;
      }
      spots.push_back({t.x, t.y, s->w + 2 * ex, s->h + 2 * ex});
      taken.push_back(t);
    }
    return true;
  };
  int page = -1;
  int ofKind = 0;
  for (size_t i = 0; i < textPages_.size() && page < 0; ++i) {
    TextPage& p = textPages_[i];
    if (!p.tex || p.pictures != pictures) continue;
    ++ofKind;
    if (p.side >= newSide && fitAll(p)) page = static_cast<int>(i);
  }
  if (page < 0) {
    if (ofKind >= kMaxTextPages) return false;
    int slot = -1;
    for (size_t i = 0; i < textPages_.size() && slot < 0; ++i)
      if (!textPages_[i].tex) slot = static_cast<int>(i);
    TextPage fresh;
    fresh.side = newSide;
    fresh.pictures = pictures;
    fresh.shelves.push_back({0, white + 2 * ex, white + 2 * ex});
    fresh.bottom = white + 2 * ex;
    if (!fitAll(fresh)) return false;
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, newSide, newSide);
    if (!t) return false;
    // The white block (and its repeated edge) at the top left. The rest is
    // left as the driver made it: only the places given out are ever
    // sampled, and each is written whole, its repeated edge included, when
    // given (clearing a 2048-texel page meant 16 MB more to fill and upload).
    const std::vector<Uint32> block(size_t(white + 2 * ex) * (white + 2 * ex), 0xffffffffu);
    const SDL_Rect blockRect{0, 0, white + 2 * ex, white + 2 * ex};
    SDL_UpdateTexture(t, &blockRect, block.data(), (white + 2 * ex) * 4);
    fresh.tex = t;
    if (slot < 0) {
      textPages_.push_back(fresh);
      slot = static_cast<int>(textPages_.size() - 1);
    } else {
      textPages_[slot] = fresh;
    }
    bytes_ += size_t(newSide) * newSide * 4;
    page = slot;
  }
  TextPage& p = textPages_[page];
  const float side = static_cast<float>(p.side);
  for (size_t k = 0; k < srcs.size(); ++k) {
    // Each with its edge pixels repeated around it, as a texture of its own
    // would be sampled at its border.
    SDL_Surface* src = srcs[k];
    const SDL_Rect& r = spots[k];
    std::vector<Uint32> px(size_t(r.w) * r.h, 0);
    if (SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0)) {
      SDL_LockSurface(s);
      for (int j = 0; j < r.h; ++j) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                            std::clamp(j - ex, 0, s->h - 1) * s->pitch);
        for (int i = 0; i < r.w; ++i) px[size_t(j) * r.w + i] = row[std::clamp(i - ex, 0, s->w - 1)];
      }
      SDL_UnlockSurface(s);
      SDL_FreeSurface(s);
    }
    SDL_UpdateTexture(p.tex, &r, px.data(), r.w * 4);
    ++p.labels;
    TexRef ref;
    ref.tex = p.tex;
    ref.pw = src->w;
    ref.ph = src->h;
    ref.density = density;
    ref.u0 = (r.x + ex) / side;
    ref.v0 = (r.y + ex) / side;
    ref.u1 = (r.x + ex + src->w) / side;
    ref.v1 = (r.y + ex + src->h) / side;
    ref.hasWhite = true;
    ref.wu = ref.wv = (ex + white * 0.5f) / side;
    setVisibleBox(src, ref);
    out.push_back({ref, page, taken[k]});
  }
  return true;
}

TexRef Textures::keepPlaced(const std::string& key, const Placement& p) {
  Entry e;
  e.ref = p.ref;
  e.lastUsed = frame_;
  e.textPage = p.page;
  e.slot = p.slot;
  map_[key] = e;
  if (bytes_ > budget_) evict();
  return p.ref;
}

TexRef Textures::lookup(const std::string& key) {
  auto it = map_.find(key);
  if (it == map_.end()) return {};
  it->second.lastUsed = frame_;
  return it->second.ref;
}

// Whether every pixel of the surface is fully opaque (such pictures are drawn
// without blending, and one covering the screen hides what lies under it).
static bool surfaceOpaque(SDL_Surface* s) {
  if (!s->format->Amask && !s->format->palette) return SDL_HasColorKey(s) == SDL_FALSE;
  if (s->format->palette) return false;
  if (s->format->BytesPerPixel != 4) return false;
  const Uint32 amask = s->format->Amask;
  bool opaque = true;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h && opaque; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

// The box of pixels with any alpha, in 0..1 of the surface, into the ref
// (an empty box when nothing shows): the renderer's overlap test uses it.
static void setVisibleBox(SDL_Surface* src, TexRef& r) {
  SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
  if (!s) return;
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4 + 3]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  SDL_UnlockSurface(s);
  const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
  SDL_FreeSurface(s);
  if (x1 < 0) {
    r.cu0 = r.cv0 = 1;
    r.cu1 = r.cv1 = 0;
    return;
  }
  r.cu0 = x0 / w;
  r.cv0 = y0 / h;
  r.cu1 = (x1 + 1) / w;
  r.cv1 = (y1 + 1) / h;
}

void Textures::setContentScale(float pixelsPerUnit) {
  // A little slack: a screen a few pixels taller than the content stays 1x.
  float d = pixelsPerUnit <= 1.02f ? 1.f : kDensity;
  // Between the 1x and 2x pictures the pages are made at the screen's density
  // rounded up to a quarter (the same slack: 1.5 stays 1.5).
  float scale = 1;
  if (d == kDensity && pixelsPerUnit < kDensity)
    scale = std::min(1.f, std::ceil(pixelsPerUnit * 4 - 0.02f) / 4 / kDensity);
  // The 2x budget shrinks with the pixels the pictures are made with.
  budget_ = d < kDensity ? kBudget1x : static_cast<size_t>(static_cast<double>(kBudget2x) * scale * scale);
  if (d == density_ && scale == pageScale_) return;
  density_ = d;
  pageScale_ = scale;
  clear();  // the other density's textures would never be asked for again
  mapsLoaded_ = false;
  placed_.clear();
  pages_.clear();
  sheets_.clear();
}

void Textures::loadAtlasMaps() {
  mapsLoaded_ = true;
  namespace fs = std::filesystem;
  const fs::path rel = density_ < kDensity ? fs::path("1x") / "atlas" : fs::path("atlas");
  const fs::path dir = assetRoot() / rel;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> maps;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") maps.push_back(e.path());
  std::sort(maps.begin(), maps.end());
  for (const fs::path& file : maps) {
    std::ifstream in(file);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      log("unreadable atlas map ", file.filename().string());
      continue;
    }
    try {
      std::vector<std::string> names;
      for (const auto& pg : j.at("pages")) {
        const std::string name = (rel / pg.at("file").get<std::string>()).generic_string();
        PageInfo info;
        info.w = pg.at("w").get<int>();
        info.h = pg.at("h").get<int>();
        const auto& w = pg.at("white");
        info.white = {w.at(0).get<int>(), w.at(1).get<int>(), w.at(2).get<int>(), w.at(3).get<int>()};
        if (info.w <= 0 || info.h <= 0 || info.w > int(kMaxImageSide) || info.h > int(kMaxImageSide)) {
          log("atlas page out of bounds ", name);
          names.push_back("");
          continue;
        }
        pages_[name] = info;
        names.push_back(name);
      }
      for (const auto& [pic, at] : j.at("pictures").items()) {
        const int page = at.at("page").get<int>();
        if (page < 0 || page >= static_cast<int>(names.size()) || names[page].empty()) continue;
        const PageInfo& info = pages_[names[page]];
        SDL_Rect r{at.at("x").get<int>(), at.at("y").get<int>(), at.at("w").get<int>(), at.at("h").get<int>()};
        if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > info.w || r.y + r.h > info.h) continue;
        Placed pl{names[page], r, at.value("opaque", false)};
        if (at.contains("visible")) {
          const auto& v = at.at("visible");
          pl.visible = {v.at(0).get<int>(), v.at(1).get<int>(), v.at(2).get<int>(), v.at(3).get<int>()};
        }
        if (at.contains("trim")) {
          pl.trimX = at.at("trim").at(0).get<int>();
          pl.trimY = at.at("trim").at(1).get<int>();
        }
        placed_[pic] = pl;
      }
      if (j.contains("sheets"))
        for (const auto& [sheet, at] : j.at("sheets").items()) {
          SheetInfo info{at.at("frame_w").get<int>(), at.at("frame_h").get<int>(), at.at("frames").get<int>()};
          if (info.frameW > 0 && info.frameH > 0 && info.frames > 0) sheets_[sheet] = info;
        }
    } catch (const nlohmann::json::exception&) {
      log("unreadable atlas map ", file.filename().string());
    }
  }
}

Textures::Entry* Textures::loadPage(const std::string& page) {
  PageInfo& info = pages_[page];
  if (info.broken) return nullptr;
  const std::string key = "page|" + page;
  auto it = map_.find(key);
  if (it == map_.end()) {
    SDL_Surface* s = takeAhead(page);
    if (!s) s = loadSurface(page, assetRoot() / page);
    const int w = scaledSide(info.w, pageScale_), h = scaledSide(info.h, pageScale_);
    if (s && s->w == info.w && s->h == info.h) s = fitPage(s, w, h);
    if (!s || s->w != w || s->h != h) {
      if (s) SDL_FreeSurface(s);
      info.broken = true;
      log("unusable atlas page ", page);
      return nullptr;
    }
    put(key, s, pageDensity(), false);
    it = map_.find(key);
    if (it == map_.end() || !it->second.ref.tex) return nullptr;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

TexRef Textures::fromPage(const Placed& p) {
  Entry* page = loadPage(p.page);
  if (!page) return {};
  const PageInfo& info = pages_[p.page];
  TexRef r = page->ref;
  const float w = static_cast<float>(info.w), h = static_cast<float>(info.h);
  r.pw = scaledSide(p.rect.w, pageScale_);
  r.ph = scaledSide(p.rect.h, pageScale_);
  r.opaque = p.opaque;
  if (p.visible.w >= 0) {
    const float pw = static_cast<float>(p.rect.w), ph = static_cast<float>(p.rect.h);
    if (p.visible.w == 0 || p.visible.h == 0) {
      r.cu0 = r.cv0 = 1;
      r.cu1 = r.cv1 = 0;
    } else {
      r.cu0 = p.visible.x / pw;
      r.cv0 = p.visible.y / ph;
      r.cu1 = (p.visible.x + p.visible.w) / pw;
      r.cv1 = (p.visible.y + p.visible.h) / ph;
    }
  }
  r.u0 = p.rect.x / w;
  r.v0 = p.rect.y / h;
  r.u1 = (p.rect.x + p.rect.w) / w;
  r.v1 = (p.rect.y + p.rect.h) / h;
  if (info.white.w > 0 && info.white.h > 0) {
    r.hasWhite = true;
    r.wu = (info.white.x + info.white.w * 0.5f) / w;
    r.wv = (info.white.y + info.white.h * 0.5f) / h;
  }
  return r;
}

TexRef Textures::put(const std::string& key, SDL_Surface* s, float density, bool scan) {
  Entry e;
  e.lastUsed = frame_;
  e.ref.density = density;
  if (s) {
    if (scan) {
      e.ref.opaque = surfaceOpaque(s);
      if (!e.ref.opaque) setVisibleBox(s, e.ref);
    }
    e.ref.tex = SDL_CreateTextureFromSurface(sdl_, s);
    e.ref.pw = s->w;
    e.ref.ph = s->h;
    e.bytes = static_cast<size_t>(s->w) * s->h * 4;
    SDL_FreeSurface(s);
  }
  bytes_ += e.bytes;
  map_[key] = e;
  if (bytes_ > budget_) evict();
  return e.ref;
}

void Textures::evict() {
  // Drop textures not used in this frame, oldest first, until under budget.
  std::multimap<long, std::string> byAge;
  for (auto& [k, e] : map_)
    if (e.lastUsed < frame_) byAge.emplace(e.lastUsed, k);
  for (auto& [age, k] : byAge) {
    if (bytes_ <= budget_) break;
    auto it = map_.find(k);
    drop(it->second);
    map_.erase(it);
  }
}

std::vector<Textures::Resident> Textures::residents() const {
  std::vector<Resident> out;
  out.reserve(map_.size());
  for (const auto& [k, e] : map_) out.push_back({k, e.bytes, e.kept});
  return out;
}

void Textures::keepPagesDrawn() {
  for (auto& [k, e] : map_)
    if (e.lastUsed == frame_ && k.rfind("page|", 0) == 0) e.kept = true;
}

void Textures::releaseUnused(const std::vector<std::string>& held) {
  std::set<std::string> heldPages;
  for (const std::string& l : held)
    if (const Placed* at = placedAt(l)) heldPages.insert(at->page);
  dropAhead(heldPages);  // pages asked for that the scenes on screen did not draw and do not hold
  for (auto it = map_.begin(); it != map_.end();) {
    const bool isHeld = it->first.rfind("page|", 0) == 0 && heldPages.count(it->first.substr(5));
    if (it->second.lastUsed < frame_ && !it->second.kept && !isHeld) {
      drop(it->second);
      it = map_.erase(it);
    } else {
      ++it;
    }
  }
}

// The width and height a PNG file declares in its header, without decoding
// it; false when the file is not a PNG.
static bool pngHeaderSize(const std::filesystem::path& path, uint32_t& w, uint32_t& h) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(head, sig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
  };
  w = be32(16);
  h = be32(20);
  return true;
}

// A PNG's header within the size limit: decoding is worth trying.
static bool decodable(const std::filesystem::path& path) {
  uint32_t w = 0, h = 0;
  return pngHeaderSize(path, w, h) && w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide;
}

void Textures::decodeAhead(const std::vector<std::string>& logical, bool load) {
  for (const std::string& l : logical) {
    const Placed* at = placedAt(l);
    if (!at) continue;
    if (load) loadOnDraw_.erase(at->page);  // asked for to be loaded ahead as well: it is
    if (ahead_.count(at->page) || map_.count("page|" + at->page) || pages_[at->page].broken) continue;
    if (!load) loadOnDraw_.insert(at->page);
    // The decoder is set up here, on the calling thread, before any worker uses it.
    if (!imgReady_) imgReady_ = IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG;
    const std::filesystem::path path = assetRoot() / at->page;
    const PageInfo& info = pages_[at->page];
    const int w = scaledSide(info.w, pageScale_), h = scaledSide(info.h, pageScale_);
#if defined(__EMSCRIPTEN__)
    // No worker threads in the page: the decode runs on a later frame
    // (uploadAhead, a page a frame) or at the page's first draw.
    constexpr auto kDecodePolicy = std::launch::deferred;
#else
    constexpr auto kDecodePolicy = std::launch::async;
#endif
    ahead_[at->page] = std::async(kDecodePolicy, [path, iw = info.w, ih = info.h, w, h]() -> SDL_Surface* {
      SDL_Surface* s = decodable(path) ? IMG_Load(path.string().c_str()) : nullptr;
      if (s && s->w == iw && s->h == ih) s = fitPage(s, w, h);  // on the worker: resampling a page takes a few ms
      // A damaged page makes the decoder set an error, which SDL keeps in
      // storage of this thread; on a worker, which is not SDL's own thread,
      // SDL would never free it. The caller decodes a failed page again
      // itself and reports what is wrong.
#if !defined(__EMSCRIPTEN__)
      SDL_TLSCleanup();
#endif
      return s;
    });
  }
}

// The page decoded ahead, or null (not asked for, or it failed: the caller
// then decodes it itself and reports what is wrong).
SDL_Surface* Textures::takeAhead(const std::string& page) {
  auto it = ahead_.find(page);
  if (it == ahead_.end()) return nullptr;
  SDL_Surface* s = it->second.get();
  ahead_.erase(it);
  loadOnDraw_.erase(page);
  return s;
}

void Textures::uploadAhead() {
  if (!sdl_) return;
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (loadOnDraw_.count(it->first)) continue;  // left for its first draw
    // A deferred decode is ready to run here: loading the page runs it.
    if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) continue;
    const std::string page = it->first;
    loadPage(page);  // takes the decoded page
    break;
  }
}

void Textures::dropAhead(const std::set<std::string>& keep) {
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    if (SDL_Surface* s = it->second.get()) SDL_FreeSurface(s);
    loadOnDraw_.erase(it->first);
    it = ahead_.erase(it);
  }
}

const Textures::Placed* Textures::placedAt(const std::string& logical) {
  if (!mapsLoaded_) loadAtlasMaps();
  if (placed_.empty()) return nullptr;
  auto at = placed_.find(assetRelativePath(logical).generic_string());
  return at == placed_.end() ? nullptr : &at->second;
}

static SDL_Surface* loadSurface(const std::string& logical, const std::filesystem::path& path) {
  static std::map<std::string, bool> warned;
  auto refuse = [&](const std::string& why) -> SDL_Surface* {
    if (!warned[logical]) log(why, " ", logical);
    warned[logical] = true;
    return nullptr;
  };
  if (path.empty()) return nullptr;
  // Pictures are checked from their header before decoding: a huge one would
  // take seconds and gigabytes to decode and could never be a texture.
  uint32_t w = 0, h = 0;
  if (!pngHeaderSize(path, w, h)) return refuse("missing image");
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide)
    return refuse("image too large (" + std::to_string(w) + "x" + std::to_string(h) + " pixels, at most " +
                  std::to_string(kMaxImageSide) + " a side)");
  SDL_Surface* s = IMG_Load(path.string().c_str());
  // Its header is sound but its data is not (a cut or damaged file): drawn as missing.
  if (!s) return refuse(std::string("damaged image (") + SDL_GetError() + ")");
  return s;
}

SDL_Surface* Textures::loadPicture(const std::string& logical, float& density) {
  auto path = resolveAsset(logical);
  if (path.empty()) return nullptr;
  density = kDensity;
  if (density_ < kDensity) {
    std::error_code ec;
    auto small = assetRoot() / "1x" / assetRelativePath(logical);
    if (std::filesystem::is_regular_file(small, ec)) {
      path = small;
      density = density_;
    }
  }
  SDL_Surface* s = loadSurface(logical, path);
  if (s && density == kDensity && pageScale_ < 1) {
    // Made at the screen's density, as the pages are.
    s = fitPage(s, scaledSide(s->w, pageScale_), scaledSide(s->h, pageScale_));
    density = pageDensity();
  }
  return s;
}

TexRef Textures::image(const std::string& logical) {
  if (!sdl_) return {};
  if (hasCopies_) {
    // A picture with a blurred variant is drawn from the variant's page.
    auto c = map_.find(kCopyKey + logical);
    if (c != map_.end()) {
      c->second.lastUsed = frame_;
      return c->second.ref;
    }
  }
  if (const Placed* at = placedAt(logical)) {
    TexRef r = fromPage(*at);
    if (r.tex) return r;
  }
  auto it = map_.find(logical);
  if (it != map_.end()) {
    it->second.lastUsed = frame_;
    return it->second.ref;
  }
  float density = kDensity;
  SDL_Surface* s = loadPicture(logical, density);
  return put(logical, s, density);
}

Textures::SheetFrame Textures::sheetFrame(const std::string& logical, int frame, float frameW, float frameH) {
  SheetFrame out;
  if (!sdl_) return out;
  if (!mapsLoaded_) loadAtlasMaps();
  if (sheets_.empty()) return out;
  const std::string rel = assetRelativePath(logical).generic_string();
  auto sh = sheets_.find(rel);
  if (sh == sheets_.end()) return out;
  const SheetInfo& info = sh->second;
  // Packed with another frame size: the cut boxes would be of other frames.
  const float d = density_ < kDensity ? density_ : kDensity;
  if (std::fabs(frameW * d - info.frameW) > 0.5f || std::fabs(frameH * d - info.frameH) > 0.5f || frame < 1 ||
      frame > info.frames)
    return out;
  auto at = placed_.find(rel + "#" + std::to_string(frame));
  if (at == placed_.end()) {
    out.kind = SheetFrame::Empty;
    return out;
  }
  out.tex = fromPage(at->second);
  if (!out.tex.tex) return {};  // the page cannot be loaded: the whole sheet then
  const Placed& p = at->second;
  const float fw = static_cast<float>(info.frameW), fh = static_cast<float>(info.frameH);
  out.kind = SheetFrame::Cut;
  out.part = {p.trimX / fw, p.trimY / fh, (p.trimX + p.rect.w) / fw, (p.trimY + p.rect.h) / fh};
  return out;
}

TexRef Textures::blurred(const std::string& logical, float radius) {
  if (!sdl_) return {};
  std::string key = logical + "#blur" + std::to_string(static_cast<int>(radius * 10));
  auto it = map_.find(key);
  if (it != map_.end()) {
    it->second.lastUsed = frame_;
    return it->second.ref;
  }
  float density = kDensity;
  SDL_Surface* s = loadPicture(logical, density);
  if (!s) return put(key, nullptr, density);
  // Pad the picture so the blur can spread beyond its edges.
  int pad = static_cast<int>(std::ceil(radius * density * 2));
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, s->w + 2 * pad, s->h + 2 * pad, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(rgba, nullptr, 0);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  SDL_Rect dst{pad, pad, s->w, s->h};
  SDL_BlitSurface(s, nullptr, rgba, &dst);
  blurSurface(rgba, radius * density);
  // The variant goes into a shared page, and the picture itself beside it: a
  // picture drawn over its own soft shadow (a row of them, each over the
  // last) then draws from one texture instead of switching at every draw.
  // Both in one page, or the variant alone when its picture is there already.
  const std::string copyKey = kCopyKey + logical;
  const bool copied = map_.count(copyKey) > 0;
  std::vector<Placement> placed;
  std::vector<SDL_Surface*> both{rgba};
  if (!copied) both.push_back(s);
  if (placeTogether(both, kTextPageSide, density, true, placed)) {
    SDL_FreeSurface(rgba);
    keepPlaced(key, placed[0]);
    if (!copied) {
      placed[1].ref.opaque = surfaceOpaque(s);
      keepPlaced(copyKey, placed[1]);
      hasCopies_ = true;
    }
    SDL_FreeSurface(s);
    return placed[0].ref;
  }
  SDL_FreeSurface(s);
  return put(key, rgba, density);
}

void blurSurface(SDL_Surface* s, float radiusPx) {
  if (!s || radiusPx <= 0) return;
  SDL_LockSurface(s);
  const int w = s->w, h = s->h, pitch = s->pitch;
  auto* px = static_cast<Uint8*>(s->pixels);
  // Premultiplied channels, so transparent pixels do not darken the edges.
  std::vector<float> buf(static_cast<size_t>(w) * h * 4), tmp(buf.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Uint8* p = px + y * pitch + x * 4;
      float a = p[3] / 255.f;
      float* q = &buf[(static_cast<size_t>(y) * w + x) * 4];
      q[0] = p[0] * a;
      q[1] = p[1] * a;
      q[2] = p[2] * a;
      q[3] = p[3];
    }
  // Three box passes approximate a Gaussian whose spread is about the radius.
  const int r = std::max(1, static_cast<int>(radiusPx / 1.7f));
  const float inv = 1.f / (2 * r + 1);
  auto boxPass = [&](const std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    auto idx = [&](int line, int i) -> size_t {
      return horizontal ? (static_cast<size_t>(line) * w + i) * 4 : (static_cast<size_t>(i) * w + line) * 4;
    };
    for (int l = 0; l < lines; ++l)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (int i = 0; i <= r && i < n; ++i) sum += src[idx(l, i) + c];
        for (int i = 0; i < n; ++i) {
          dst[idx(l, i) + c] = sum * inv;
          int add = i + r + 1, sub = i - r;
          if (add < n) sum += src[idx(l, add) + c];
          if (sub >= 0) sum -= src[idx(l, sub) + c];
        }
      }
  };
  for (int k = 0; k < 3; ++k) {
    boxPass(buf, tmp, true);
    boxPass(tmp, buf, false);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint8* p = px + y * pitch + x * 4;
      const float* q = &buf[(static_cast<size_t>(y) * w + x) * 4];
      float a = std::min(255.f, q[3]);
      float ua = a > 0.5f ? 255.f / a : 0.f;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Uint8>(std::clamp(q[c] * ua, 0.f, 255.f));
      p[3] = static_cast<Uint8>(a);
    }
  SDL_UnlockSurface(s);
}

namespace {
// Open fonts for the whole run, closed at exit.
struct FontCache {
  std::map<std::pair<std::string, int>, TTF_Font*> map;
  ~FontCache() {
    if (!TTF_WasInit()) return;
    for (auto& [k, f] : map)
      if (f) TTF_CloseFont(f);
  }
};
}  // namespace

TTF_Font* font(const std::string& logical, int pixelSize) {
  static FontCache cache;
  auto& fonts = cache.map;
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  auto key = std::make_pair(logical, pixelSize);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  TTF_Font* f = nullptr;
  auto path = resolveAsset(logical);
  if (!path.empty()) f = TTF_OpenFont(path.string().c_str(), pixelSize);
  if (!f) {
    // Fall back to the game font so text still shows.
    auto alt = resolveAsset("fredoka");
    if (!alt.empty()) f = TTF_OpenFont(alt.string().c_str(), pixelSize);
    log("missing font ", logical);
  }
  fonts[key] = f;
  return f;
}

void measureText(const std::string& logical, int pixelSize, const std::string& utf8, float wrapWidthPx,
                 int* w, int* h) {
  *w = *h = 0;
  TTF_Font* f = font(logical, pixelSize);
  if (!f) return;
  if (wrapWidthPx > 0) {
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, utf8.empty() ? " " : utf8.c_str(), {255, 255, 255, 255},
                                                    static_cast<Uint32>(wrapWidthPx));
    if (s) {
      *w = s->w;
      *h = s->h;
      SDL_FreeSurface(s);
    }
    return;
  }
  TTF_SizeUTF8(f, utf8.c_str(), w, h);
  if (utf8.empty()) *h = TTF_FontHeight(f);
}

TexRef Textures::text(const std::string& fontName, float size, const std::string& utf8, float wrapWidth) {
  if (!sdl_ || utf8.empty()) return {};
  // At the density the pictures are drawn at: on a 1x screen a label drawn
  // from letters twice its size would cost four times the rendering and memory.
  const float d = pageDensity();
  int px = std::max(1, static_cast<int>(std::lround(size * d)));
  std::string key = "T|" + fontName + "|" + std::to_string(px) + "|" + std::to_string(static_cast<int>(wrapWidth)) + "|" + utf8;
  auto it = map_.find(key);
  if (it != map_.end()) {
    it->second.lastUsed = frame_;
    return it->second.ref;
  }
  TTF_Font* f = font(fontName, px);
  SDL_Surface* s = nullptr;
  if (f) {
    if (wrapWidth > 0)
      s = TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(wrapWidth * d));
    else
      s = TTF_RenderUTF8_Blended(f, utf8.c_str(), {255, 255, 255, 255});
  }
  if (s) {
    // Into a shared text page, so that a scene's labels draw in one call.
    std::vector<Placement> placed;
    if (placeTogether({s}, kTextPageSide / 4, d, false, placed)) {
      SDL_FreeSurface(s);
      return keepPlaced(key, placed[0]);
    }
  }
  return put(key, s, d);
}

}  // namespace eng
