#include "engine/render/draw.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace eng {

namespace {
inline SDL_Color toSdl(const Color& c) {
  auto q = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
SDL_BlendMode premultipliedBlend() {
  static SDL_BlendMode m = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  return m;
}
SDL_BlendMode multiplyByAlphaBlend() {
  static SDL_BlendMode m = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  return m;
}
}  // namespace

void DrawContext::setTarget(SDL_Texture* t) {
  if (!sdl_) return;
  SDL_SetRenderTarget(sdl_, t);
  updateClip();
}

void DrawContext::updateClip() {
  int w = 0, h = 0;
  if (!sdl_) return;
  if (SDL_Texture* t = SDL_GetRenderTarget(sdl_)) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  else SDL_GetRendererOutputSize(sdl_, &w, &h);
  clipW_ = static_cast<float>(w);
  clipH_ = static_cast<float>(h);
  cutX0_ = cutY0_ = 0;
  cutX1_ = clipW_;
  cutY1_ = clipH_;
}

SDL_BlendMode sdlBlend(Blend b) { return b == Blend::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

bool DrawContext::Batch::overlaps(const Box& b) const {
  // A pixel of margin: a triangle's pixels lie within the box of its corners,
  // whatever the filter; the margin keeps rounding on the safe side.
  auto hit = [&](const Box& o) { return b.x0 < o.x1 + 1 && o.x0 < b.x1 + 1 && b.y0 < o.y1 + 1 && o.y0 < b.y1 + 1; };
  if (boxes.empty() && !hasRest) return false;
  if (!hit(all)) return false;
  if (hasRest && hit(rest)) return true;
  for (const Box& o : boxes)
    if (hit(o)) return true;
  return false;
}

void DrawContext::Batch::add(const Box& b) {
  auto join = [](Box& u, const Box& o) {
    u = {std::min(u.x0, o.x0), std::min(u.y0, o.y0), std::max(u.x1, o.x1), std::max(u.y1, o.y1)};
  };
  if (boxes.empty() && !hasRest) all = b;
  else join(all, b);
  // A draw inside the last box adds nothing to what the batch covers.
  if (!boxes.empty()) {
    const Box& l = boxes.back();
    if (b.x0 >= l.x0 && b.y0 >= l.y0 && b.x1 <= l.x1 && b.y1 <= l.y1) return;
  }
  if (boxes.size() < kMaxBoxes) {
    boxes.push_back(b);
  } else if (hasRest) {
    join(rest, b);
  } else {
    rest = b;
    hasRest = true;
  }
}

void DrawContext::countTargetCopy() { blendedPx += static_cast<double>(clipW_) * clipH_; }

double DrawContext::clippedArea(const Box& b) const {
  const float w = std::min(b.x1, cutX1_) - std::max(b.x0, cutX0_), h = std::min(b.y1, cutY1_) - std::max(b.y0, cutY0_);
  return w > 0 && h > 0 ? static_cast<double>(w) * h : 0.0;
}

DrawContext::Batch& DrawContext::newBatch(const TexRef* tex, Blend b, bool opaque) {
  if (used_ == batches_.size()) batches_.emplace_back();
  Batch& bt = batches_[used_++];
  bt.tex = tex ? tex->tex : nullptr;
  bt.blend = b;
  bt.opaque = opaque;
  bt.white = tex && tex->hasWhite;
  bt.wu = tex ? tex->wu : 0;
  bt.wv = tex ? tex->wv : 0;
  return bt;
}

DrawContext::Batch& DrawContext::batchFor(const TexRef* tex, Blend b, const Box& box, bool glow, bool opaque) {
  const bool fill = tex == nullptr;
  // From the last batch back: the first that can take the draw, as long as
  // nothing in the batches passed over lies under the draw's box (drawing it
  // earlier then changes no pixel). Light (Fade::Bright) is drawn after its
  // batch's covers, so draws with light, and batches with light, only meet
  // as the last batch, as consecutive draws.
  // A large opaque draw (a background) is worth a draw call of its own:
  // without blending the rasterizer never reads what lies below it, so it
  // never shares a batch with translucent draws, which would make the whole
  // batch blended.
  const double big = kOwnBatchArea * clipW_ * clipH_;
  const bool bigOpaque = opaque && clippedArea(box) >= big;
  for (size_t k = used_; k-- > 0 && used_ - k <= static_cast<size_t>(kLookBack);) {
    Batch& bt = batches_[k];
    const bool last = k + 1 == used_;
    const bool keepApart = opaque ? bigOpaque && !bt.opaque : bt.opaque && bt.area >= big;
    if (!keepApart && bt.blend == b && (last || (!glow && bt.glowVerts.empty())) && bt.verts.size() <= kMaxVerts &&
        bt.glowVerts.size() <= kMaxVerts) {
      if (fill ? (!bt.tex || bt.white) : bt.tex == tex->tex) {
        bt.opaque = bt.opaque && opaque;
        return bt;
      }
      if (!fill && !bt.tex && tex->hasWhite && bt.glowVerts.empty()) {
        // A batch of plain fills so far: draw them from this page's white
        // texel, so that the page's pictures join them.
        for (SDL_Vertex& v : bt.verts) v.tex_coord = {tex->wu, tex->wv};
        bt.tex = tex->tex;
        bt.white = true;
        bt.wu = tex->wu;
        bt.wv = tex->wv;
        bt.opaque = bt.opaque && opaque;
        return bt;
      }
    }
    if (bt.overlaps(box)) break;
  }
  return newBatch(tex, b, opaque);
}

bool DrawContext::hidden(const Node* child) {
  if (!skipping) return false;
  if (child == occluder) {
    skipping = false;
    return false;
  }
  auto g = dynamic_cast<const Group*>(child);
  return !g || std::find(occluderPath.begin(), occluderPath.end(), g) == occluderPath.end();
}

namespace {

// SDL's software renderer (2.26) works out each pixel's texel in 32-bit
// integers: the triangle's doubled area times a texel coordinate (or a colour
// value, for fills) must stay below 2^31, or the texel read lands outside the
// picture and the renderer crashes. Triangles reaching far outside the target
// (posed transitions, wide backdrops) and screen-sized ones over large pages
// go past that. For it, each triangle is first cut to the target, then to the
// squares of a fixed grid.
bool softwareRenderer(SDL_Renderer* r) {
  static SDL_Renderer* known = nullptr;
  static bool software = false;
  if (r != known) {
    SDL_RendererInfo info{};
    software = SDL_GetRendererInfo(r, &info) == 0 && info.name && std::string_view(info.name) == "software";
    known = r;
  }
  return software;
}

SDL_Vertex mix(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
  auto m = [t](float x, float y) { return x + (y - x) * t; };
  auto c = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
  return {{m(a.position.x, b.position.x), m(a.position.y, b.position.y)},
          {c(a.color.r, b.color.r), c(a.color.g, b.color.g), c(a.color.b, b.color.b), c(a.color.a, b.color.a)},
          {m(a.tex_coord.x, b.tex_coord.x), m(a.tex_coord.y, b.tex_coord.y)}};
}

// The part of a convex polygon on one side of the line `axis` = at (x for 0,
// y for 1): where v[axis] >= at when keepAbove, else where it is <= at. A cut
// edge's new point is worked out from its end points in one fixed order, so
// two triangles sharing the edge get the very same point and no crack opens
// between them.
void clipSide(const std::vector<SDL_Vertex>& in, int axis, float at, bool keepAbove, std::vector<SDL_Vertex>& out) {
  out.clear();
  auto dist = [&](const SDL_Vertex& v) {
    const float c = axis == 0 ? v.position.x : v.position.y;
    return keepAbove ? c - at : at - c;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const SDL_Vertex& a = in[i];
    const SDL_Vertex& b = in[(i + 1) % in.size()];
    const float da = dist(a), db = dist(b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      const bool aFirst = a.position.x < b.position.x || (a.position.x == b.position.x && a.position.y < b.position.y);
      const SDL_Vertex& p = aFirst ? a : b;
      const SDL_Vertex& q = aFirst ? b : a;
      const float dp = aFirst ? da : db, dq = aFirst ? db : da;
      out.push_back(mix(p, q, dp / (dp - dq)));
    }
  }
}

// The side of the squares triangles are cut to: 8 x 128^2 x 8192 texels (the
// largest picture side, or a screen-sized target) stays below 2^31.
constexpr float kSoftwareCell = 128;

}  // namespace

void softwareTriangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx, const SoftwareLimits& lim,
                       std::vector<SDL_Vertex>& outVerts, std::vector<int>& outIdx) {
  outVerts.clear();
  outIdx.clear();
  std::vector<SDL_Vertex> poly, tmp, band, cell;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    poly = {verts[idx[t]], verts[idx[t + 1]], verts[idx[t + 2]]};
    // Cut to the target.
    clipSide(poly, 0, 0, true, tmp);
    clipSide(tmp, 0, lim.targetW, false, poly);
    clipSide(poly, 1, 0, true, tmp);
    clipSide(tmp, 1, lim.targetH, false, poly);
    if (poly.size() < 3) continue;
    float x0 = poly[0].position.x, x1 = x0, y0 = poly[0].position.y, y1 = y0;
    for (const SDL_Vertex& v : poly) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    // Then to the squares of a fixed grid, the same for every triangle.
    for (float cx = std::floor(x0 / kSoftwareCell) * kSoftwareCell; cx < x1; cx += kSoftwareCell) {
      clipSide(poly, 0, cx, true, tmp);
      clipSide(tmp, 0, cx + kSoftwareCell, false, band);
      if (band.size() < 3) continue;
      for (float cy = std::floor(y0 / kSoftwareCell) * kSoftwareCell; cy < y1; cy += kSoftwareCell) {
        clipSide(band, 1, cy, true, tmp);
        clipSide(tmp, 1, cy + kSoftwareCell, false, cell);
        if (cell.size() < 3) continue;
        const int base = static_cast<int>(outVerts.size());
        outVerts.insert(outVerts.end(), cell.begin(), cell.end());
        for (int i = 1; i + 1 < static_cast<int>(cell.size()); ++i) outIdx.insert(outIdx.end(), {base, base + i, base + i + 1});
      }
    }
  }
}

void DrawContext::renderGeometry(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx) {
  if (softwareRenderer(sdl_)) {
    static std::vector<SDL_Vertex> cv;
    static std::vector<int> ci;
    SoftwareLimits lim{clipW_, clipH_, 0, 0};
    if (tex) {
      int tw = 0, th = 0;
      SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
      lim.texW = static_cast<float>(tw);
      lim.texH = static_cast<float>(th);
    }
    softwareTriangles(verts, idx, lim, cv, ci);
    if (!ci.empty())
      SDL_RenderGeometry(sdl_, tex, cv.data(), static_cast<int>(cv.size()), ci.data(), static_cast<int>(ci.size()));
    return;
  }
  SDL_RenderGeometry(sdl_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
}

void DrawContext::drawBatch(Batch& bt) {
  if (bt.verts.empty()) return;
  SDL_BlendMode mode = bt.opaque ? SDL_BLENDMODE_NONE : sdlBlend(bt.blend);
  if (bt.tex) SDL_SetTextureBlendMode(bt.tex, mode);
  else SDL_SetRenderDrawBlendMode(sdl_, mode);
  renderGeometry(bt.tex, bt.verts, bt.idx);
  ++drawCalls;
  (bt.opaque ? opaquePx : blendedPx) += bt.area;
  if (!bt.glowVerts.empty() && bt.tex) {
    // Light of the batch's bright fades over what the batch has just covered.
    // Overlapping bright quads of one batch get their light after all of their
    // covers: light adds up in any order, so only a later quad's cover over an
    // earlier one's light differs, and that by a few percent.
    SDL_SetTextureBlendMode(bt.tex, SDL_BLENDMODE_ADD);
    renderGeometry(bt.tex, bt.glowVerts, bt.glowIdx);
    ++drawCalls;
  }
}

void DrawContext::flush() {
  for (size_t k = 0; k < used_; ++k) {
    Batch& bt = batches_[k];
    if (sdl_) drawBatch(bt);
    bt.verts.clear();
    bt.idx.clear();
    bt.glowVerts.clear();
    bt.glowIdx.clear();
    bt.boxes.clear();
    bt.hasRest = false;
    bt.area = 0;
  }
  used_ = 0;
}

void DrawContext::quad(const TexRef& tex, const Affine& xf, const Bounds& box, float u0, float v0,
                       float u1, float v1, const Color& c, Blend b, Fade fade) {
  if (!sdl_ || !tex.tex || c.a < 0.5f / 255) return;  // nothing would show
  // The part of the quad that can change a pixel: where it shows the
  // picture's visible box, grown by a texel (what a linear filter reads).
  Bounds seen = box;
  {
    const float gu = tex.pw > 0 ? 1.f / tex.pw : 1, gv = tex.ph > 0 ? 1.f / tex.ph : 1;
    auto part = [](float q0, float q1, float c0, float c1, float lo, float hi, float& out0, float& out1) {
      if (q1 == q0) return true;
      const float a = std::max(std::min(q0, q1), c0), z = std::min(std::max(q0, q1), c1);
      if (a > z) return false;
      out0 = lo + (a - q0) / (q1 - q0) * (hi - lo);
      out1 = lo + (z - q0) / (q1 - q0) * (hi - lo);
      if (out0 > out1) std::swap(out0, out1);
      return true;
    };
    if (tex.cu1 < tex.cu0 || tex.cv1 < tex.cv0 ||
        !part(u0, u1, tex.cu0 - gu, tex.cu1 + gu, box.xMin, box.xMax, seen.xMin, seen.xMax) ||
        !part(v0, v1, tex.cv0 - gv, tex.cv1 + gv, box.yMin, box.yMax, seen.yMin, seen.yMax))
      return;  // only transparent texels: nothing would show
  }
  // Only that part is drawn: the rest would leave every pixel as it is (a
  // transparent texel changes nothing, blended or added), and a picture's
  // clear margins cost pixels like any others.
  if (seen.xMin != box.xMin || seen.xMax != box.xMax || seen.yMin != box.yMin || seen.yMax != box.yMax) {
    auto at = [](float lo, float hi, float q0, float q1, float x) { return hi == lo ? q0 : q0 + (x - lo) / (hi - lo) * (q1 - q0); };
    const float su0 = at(box.xMin, box.xMax, u0, u1, seen.xMin), su1 = at(box.xMin, box.xMax, u0, u1, seen.xMax);
    const float sv0 = at(box.yMin, box.yMax, v0, v1, seen.yMin), sv1 = at(box.yMin, box.yMax, v0, v1, seen.yMax);
    u0 = su0;
    u1 = su1;
    v0 = sv0;
    v1 = sv1;
  }
  // uv in 0..1 of the picture, mapped into its rectangle of the texture.
  const float du = tex.u1 - tex.u0, dv = tex.v1 - tex.v0;
  u0 = tex.u0 + u0 * du;
  u1 = tex.u0 + u1 * du;
  v0 = tex.v0 + v0 * dv;
  v1 = tex.v0 + v1 * dv;
  Affine m = contentToPixels * xf;
  Color cover = c;
  float light = 0;
  if (fade == Fade::Bright && b == Blend::Normal && c.a < 1) {
    const FadeWeights w = fadeWeights(fade, c.a);
    cover.a = w.cover;
    light = w.colour - w.cover;
  } else if (fade == Fade::Bright && b == Blend::Add && c.a < 1) {
    // Added light covers nothing: it follows the colour's gentler curve.
    cover.a = fadeWeights(fade, c.a).colour;
  }
  const bool glow = light >= 0.5f / 255;
  const Vec2 p[4] = {m.apply(seen.xMin, seen.yMin), m.apply(seen.xMax, seen.yMin), m.apply(seen.xMax, seen.yMax),
                     m.apply(seen.xMin, seen.yMax)};
  Box px{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Vec2& q : p) px = {std::min(px.x0, q.x), std::min(px.y0, q.y), std::max(px.x1, q.x), std::max(px.y1, q.y)};
  if (outside(px)) return;  // wholly beyond the target's edges
  Batch& bt = batchFor(&tex, b, px, glow, tex.opaque && c.a >= 1 && b == Blend::Normal);
  bt.add(px);
  bt.area += clippedArea(px) * (glow ? 2 : 1);
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const int q[6] = {0, 1, 2, 0, 2, 3};
  auto put = [&](std::vector<SDL_Vertex>& verts, std::vector<int>& idx, SDL_Color col) {
    const int base = static_cast<int>(verts.size());
    for (int i = 0; i < 4; ++i) verts.push_back({{p[i].x, p[i].y}, col, uv[i]});
    for (int i : q) idx.push_back(base + i);
  };
  const float k = screenDarken();
  put(bt.verts, bt.idx, toSdl({cover.r * k, cover.g * k, cover.b * k, cover.a}));
  // Additive: the texture's colour times its own alpha times the vertex colour.
  if (glow) put(bt.glowVerts, bt.glowIdx, toSdl({c.r * light * k, c.g * light * k, c.b * light * k, 1}));
  ++quads;
}

void DrawContext::triangles(const Affine& xf, const std::vector<Vec2>& pts,
                            const std::vector<Color>& cols, const std::vector<int>& idx, Blend b,
                            bool opaque) {
  if (!sdl_ || pts.empty()) return;
  Affine m = contentToPixels * xf;
  tmpPts_.clear();
  Box px{0, 0, 0, 0};
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 p = m.apply(pts[i].x, pts[i].y);
    if (i == 0) px = {p.x, p.y, p.x, p.y};
    else px = {std::min(px.x0, p.x), std::min(px.y0, p.y), std::max(px.x1, p.x), std::max(px.y1, p.y)};
    tmpPts_.push_back(p);
  }
  if (outside(px)) return;  // wholly beyond the target's edges
  Batch& bt = batchFor(nullptr, b, px, false, opaque && b == Blend::Normal);
  bt.add(px);
  bt.area += clippedArea(px);
  const SDL_FPoint uv = bt.tex ? SDL_FPoint{bt.wu, bt.wv} : SDL_FPoint{0, 0};
  const int base = static_cast<int>(bt.verts.size());
  const float k = screenDarken();
  for (size_t i = 0; i < tmpPts_.size(); ++i) {
    const Color& c = cols[i < cols.size() ? i : cols.size() - 1];
    bt.verts.push_back({{tmpPts_[i].x, tmpPts_[i].y}, toSdl({c.r * k, c.g * k, c.b * k, c.a}), uv});
  }
  for (int i : idx) bt.idx.push_back(base + i);
}

void TargetPool::freezeStarts(const void* key) {
  for (auto& sn : snapshots)
    if (sn.key == key) sn.stale = true;
}

void TargetPool::sweepSnapshots() {
  auto end = std::remove_if(snapshots.begin(), snapshots.end(), [](Snapshot& sn) {
    if (sn.used) {
      sn.used = false;
      return false;
    }
    if (sn.tex) SDL_DestroyTexture(sn.tex);
    return true;
  });
  snapshots.erase(end, snapshots.end());
  bool anyUsed = false;
  for (const Through& t : throughs) anyUsed = anyUsed || t.used;
  auto left = std::remove_if(throughs.begin(), throughs.end(), [&](Through& t) {
    if (t.used) {
      t.used = false;
      return false;
    }
    if (anyUsed && !spare) spare = t.tex;
    else SDL_DestroyTexture(t.tex);
    return true;
  });
  throughs.erase(left, throughs.end());
  if (!anyUsed && spare) {
    SDL_DestroyTexture(spare);
    spare = nullptr;
  }
}

void TargetPool::clear() {
  for (auto& sn : snapshots)
    if (sn.tex) SDL_DestroyTexture(sn.tex);
  snapshots.clear();
  for (auto& t : throughs) SDL_DestroyTexture(t.tex);
  throughs.clear();
  if (spare) SDL_DestroyTexture(spare);
  spare = nullptr;
  for (auto* list : {&content, &masks}) {
    for (SDL_Texture* t : *list)
      if (t) SDL_DestroyTexture(t);
    list->clear();
  }
  for (auto& r : reduced)
    if (r.tex) SDL_DestroyTexture(r.tex);
  reduced.clear();
}

static SDL_Texture* makeTarget(SDL_Renderer* r) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  return t;
}

SDL_Texture* DrawContext::snapshot(const void* key, bool& fresh) {
  fresh = false;
  if (!sdl_) return nullptr;
  for (auto& sn : pool_->snapshots)
    if (sn.key == key) {
      sn.used = true;
      fresh = sn.stale;
      sn.stale = false;
      return sn.tex;
    }
  SDL_Texture* t = makeTarget(sdl_);
  if (!t) return nullptr;
  pool_->snapshots.push_back({key, t, true});
  fresh = true;
  return t;
}

SDL_Texture* DrawContext::keptThrough(unsigned id) {
  if (!sdl_) return nullptr;
  for (auto& t : pool_->throughs)
    if (t.id == id) {
      t.used = true;
      return t.tex;
    }
  return nullptr;
}

void DrawContext::layThrough(Node& veil, SDL_Texture* picture) {
  freezeAt = &veil;
  through_ = picture;
}

bool DrawContext::beginThrough(Node& veil, unsigned id, SDL_Texture* from, bool black) {
  if (!sdl_) return false;
  TargetPool& p = *pool_;
  SDL_Texture* t = p.spare ? p.spare : makeTarget(sdl_);
  if (!t) return false;
  if (t == p.spare) p.spare = nullptr;
  p.throughs.push_back({id, t, true});
  flush();
  ++depth_;
  // Every pixel is laid on below: the kept picture, black, or an occluder.
  enterTarget(t, nullptr, false);
  if (from) {
    layOpaque(from);
  } else if (black) {
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    opaquePx += static_cast<double>(clipW_) * clipH_;
  }
  freezeAt = &veil;
  through_ = t;
  takingThrough_ = true;
  return true;
}

void DrawContext::drawThrough(Node& veil, const Affine& xf, float a) {
  if (takingThrough_) veil.draw(*this, xf, a);
  finishThrough();
}

void DrawContext::finishThrough() {
  if (!freezeAt) return;
  freezeAt = nullptr;
  resumeAt = nullptr;
  flush();
  if (takingThrough_) {
    leaveTarget();
    --depth_;
    takingThrough_ = false;
  }
  if (!through_) return;
  layOpaque(through_);
  through_ = nullptr;
}

void DrawContext::layOpaqueDarkened(SDL_Texture* picture) {
  if (!sdl_ || !picture) return;
  flush();
  const Uint8 dk = toSdl({screenDarken(), 0, 0, 0}).r;
  SDL_SetTextureColorMod(picture, dk, dk, dk);
  layOpaque(picture);
  SDL_SetTextureColorMod(picture, 255, 255, 255);
}

void DrawContext::layOpaque(SDL_Texture* picture) {
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(sdl_, picture, nullptr, nullptr);
  ++drawCalls;
  opaquePx += static_cast<double>(clipW_) * clipH_;
}

bool DrawContext::hasSnapshot(const void* key) const {
  for (const auto& sn : pool_->snapshots)
    if (sn.key == key) return true;
  return false;
}

void DrawContext::enterTarget(SDL_Texture* t, const SDL_Rect* area, bool clear) {
  targetStack_.push_back(SDL_GetRenderTarget(sdl_));
  clipStack_.push_back(area ? *area : SDL_Rect{0, 0, 0, 0});
  setTarget(t);
  if (clear) clearArea(area);
  applyClip();
}

void DrawContext::leaveTarget() {
  setTarget(targetStack_.back());
  targetStack_.pop_back();
  clipStack_.pop_back();
  applyClip();
}

void DrawContext::pushInto(SDL_Texture* t) {
  flush();
  ++depth_;
  enterTarget(t, nullptr);
}

void DrawContext::clearArea(const SDL_Rect* area) {
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
  if (!area) {
    SDL_RenderClear(sdl_);
    opaquePx += static_cast<double>(clipW_) * clipH_;
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRect(sdl_, area);
  opaquePx += static_cast<double>(area->w) * area->h;
}

SDL_Rect DrawContext::pixelArea(const Affine& xf, const Bounds& box) const {
  const Affine m = contentToPixels * xf;
  const Vec2 p[4] = {m.apply(box.xMin, box.yMin), m.apply(box.xMax, box.yMin), m.apply(box.xMax, box.yMax),
                     m.apply(box.xMin, box.yMax)};
  float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
  for (const Vec2& q : p) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  // A pixel beyond the box on each side: the linear filter reads that far.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(static_cast<int>(clipW_), static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(static_cast<int>(clipH_), static_cast<int>(std::ceil(y1)) + 1);
  return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

void DrawContext::applyClip() {
  // Setting a target drops its clip; what is drawn into a masked group's
  // target is cut to the mask's box, so nothing beyond it is rasterized.
  if (!clipStack_.empty() && clipStack_.back().w > 0) {
    const SDL_Rect& c = clipStack_.back();
    SDL_RenderSetClipRect(sdl_, &c);
    cutX0_ = static_cast<float>(c.x);
    cutY0_ = static_cast<float>(c.y);
    cutX1_ = static_cast<float>(c.x + c.w);
    cutY1_ = static_cast<float>(c.y + c.h);
  } else {
    SDL_RenderSetClipRect(sdl_, nullptr);
    cutX0_ = cutY0_ = 0;
    cutX1_ = clipW_;
    cutY1_ = clipH_;
  }
}

SDL_Texture* DrawContext::pushTarget(const SDL_Rect* area) {
  if (!sdl_) return nullptr;
  flush();
  auto& pool = pool_->content;
  if (static_cast<int>(pool.size()) <= depth_) pool.push_back(makeTarget(sdl_));
  SDL_Texture* t = pool[depth_++];
  enterTarget(t, area);
  return t;
}

SDL_Texture* DrawContext::maskTarget(const SDL_Rect* area) {
  if (!sdl_) return nullptr;
  flush();
  auto& pool = pool_->masks;
  if (static_cast<int>(pool.size()) < depth_) pool.resize(depth_, nullptr);
  SDL_Texture*& t = pool[depth_ - 1];
  if (!t) t = makeTarget(sdl_);
  setTarget(t);
  clearArea(area);
  applyClip();
  return t;
}

void DrawContext::popTarget(SDL_Texture* content, SDL_Texture* mask, const SDL_Rect* area) {
  if (!sdl_) return;
  flush();
  const double copied = area ? static_cast<double>(area->w) * area->h : static_cast<double>(clipW_) * clipH_;
  if (mask) {
    // Multiply the content by the mask's alpha.
    setTarget(content);
    SDL_SetTextureBlendMode(mask, multiplyByAlphaBlend());
    SDL_RenderCopy(sdl_, mask, area, area);
    ++drawCalls;
    blendedPx += copied;
  }
  leaveTarget();
  --depth_;
  // Content in the target holds premultiplied colour.
  SDL_SetTextureBlendMode(content, premultipliedBlend());
  const Uint8 dk = toSdl({screenDarken(), 0, 0, 0}).r;
  SDL_SetTextureColorMod(content, dk, dk, dk);
  SDL_RenderCopy(sdl_, content, area, area);
  SDL_SetTextureColorMod(content, 255, 255, 255);
  ++drawCalls;
  blendedPx += copied;
}

void DrawContext::popTargetAs(SDL_Texture* content, const Affine& xf, const Bounds& box, const Bounds& uv,
                              float alpha) {
  if (!sdl_) return;
  flush();
  leaveTarget();
  --depth_;
  drawTargetAs(content, xf, box, uv, alpha);
}

void DrawContext::drawTargetAs(SDL_Texture* content, const Affine& xf, const Bounds& box, const Bounds& uv,
                               float alpha) {
  if (!sdl_ || !content || alpha <= 0) return;
  flush();
  // The target holds premultiplied colour: fading scales colour and alpha alike.
  const float k = screenDarken();
  SDL_Color col = toSdl({alpha * k, alpha * k, alpha * k, alpha});
  Affine m = contentToPixels * xf;
  SDL_Vertex v[4];
  const float corners[4][4] = {{box.xMin, box.yMin, uv.xMin, uv.yMin},
                               {box.xMax, box.yMin, uv.xMax, uv.yMin},
                               {box.xMax, box.yMax, uv.xMax, uv.yMax},
                               {box.xMin, box.yMax, uv.xMin, uv.yMax}};
  for (int i = 0; i < 4; ++i) {
    Vec2 p = m.apply(corners[i][0], corners[i][1]);
    v[i] = {{p.x, p.y}, col, {corners[i][2], corners[i][3]}};
  }
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureBlendMode(content, premultipliedBlend());
  renderGeometry(content, std::vector<SDL_Vertex>(v, v + 4), std::vector<int>(idx, idx + 6));
  ++drawCalls;
  {
    Box pb{v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
    for (const SDL_Vertex& q : v)
      pb = {std::min(pb.x0, q.position.x), std::min(pb.y0, q.position.y), std::max(pb.x1, q.position.x),
            std::max(pb.y1, q.position.y)};
    blendedPx += clippedArea(pb);
  }
}

SDL_Texture* DrawContext::pushReduced(float fraction) {
  if (!sdl_) return nullptr;
  flush();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  const int rw = std::max(1, static_cast<int>(w * fraction + 0.5f)), rh = std::max(1, static_cast<int>(h * fraction + 0.5f));
  // One target per size and nesting depth, kept from frame to frame.
  const size_t depth = reducedStack_.size();
  size_t seen = 0;
  SDL_Texture* t = nullptr;
  for (auto& r : pool_->reduced)
    if (r.w == rw && r.h == rh && seen++ == depth) {
      t = r.tex;
      break;
    }
  if (!t) {
    t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, rw, rh);
    if (!t) return nullptr;
    pool_->reduced.push_back({t, rw, rh});
  }
  reducedStack_.push_back(contentToPixels);
  Affine s;
  s.a = static_cast<float>(rw) / w;
  s.d = static_cast<float>(rh) / h;
  contentToPixels = s * contentToPixels;
  enterTarget(t, nullptr);
  return t;
}

void DrawContext::popReduced(SDL_Texture* t, float alpha, const Bounds* box) {
  if (!sdl_ || !t) return;
  flush();
  leaveTarget();
  contentToPixels = reducedStack_.back();
  reducedStack_.pop_back();
  if (alpha < 0.5f / 255) return;
  const Uint8 q = static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
  const Uint8 qc = static_cast<Uint8>(std::clamp(alpha * screenDarken(), 0.f, 1.f) * 255.f + 0.5f);
  SDL_SetTextureColorMod(t, qc, qc, qc);
  SDL_SetTextureAlphaMod(t, q);
  SDL_SetTextureBlendMode(t, premultipliedBlend());
  int rw = 0, rh = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &rw, &rh);
  if (box && !box->empty() && rw > 0 && rh > 0) {
    // The box's texels and two more on each side (what the stretch's filter
    // reads), laid where the whole picture would lay them.
    const SDL_Rect px = pixelArea(Affine{}, *box);
    const float sx = static_cast<float>(rw) / clipW_, sy = static_cast<float>(rh) / clipH_;
    const int x0 = std::max(0, static_cast<int>(std::floor(px.x * sx)) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(px.y * sy)) - 2);
    const int x1 = std::min(rw, static_cast<int>(std::ceil((px.x + px.w) * sx)) + 2);
    const int y1 = std::min(rh, static_cast<int>(std::ceil((px.y + px.h) * sy)) + 2);
    if (x1 <= x0 || y1 <= y0 || px.w <= 0 || px.h <= 0) return;
    const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
    const SDL_FRect dst{x0 / sx, y0 / sy, (x1 - x0) / sx, (y1 - y0) / sy};
    SDL_RenderCopyF(sdl_, t, &src, &dst);
    ++drawCalls;
    blendedPx += static_cast<double>(dst.w) * dst.h;
    return;
  }
  SDL_RenderCopy(sdl_, t, nullptr, nullptr);
  ++drawCalls;
  countTargetCopy();
}

Bounds DrawContext::visibleContent() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  Affine inv = contentToPixels.inverse();
  Vec2 a = inv.apply(0, 0), b = inv.apply(static_cast<float>(w), static_cast<float>(h));
  return {a.x, a.y, b.x, b.y};
}

}  // namespace eng
