#include "engine/render/draw.h"

#include <algorithm>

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

SDL_BlendMode sdlBlend(Blend b) { return b == Blend::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

void DrawContext::begin(const TexRef* tex, Blend b, bool opaque) {
  opaque = opaque && b == Blend::Normal;
  SDL_Texture* t = tex ? tex->tex : nullptr;
  if (t && !curTex_ && tex->hasWhite && b == curBlend_ && !verts_.empty() && glowVerts_.empty() &&
      verts_.size() <= 60000) {
    // A batch of plain fills so far: draw them from this page's white texel,
    // so that the page's pictures join them.
    for (SDL_Vertex& v : verts_) v.tex_coord = {tex->wu, tex->wv};
    curTex_ = t;
    curWhite_ = true;
    curWu_ = tex->wu;
    curWv_ = tex->wv;
    curOpaque_ = curOpaque_ && opaque;
    return;
  }
  if (t != curTex_ || b != curBlend_ || verts_.size() > 60000 || glowVerts_.size() > 60000) {
    flush();
    curTex_ = t;
    curBlend_ = b;
    curOpaque_ = opaque;
    curWhite_ = tex && tex->hasWhite;
    curWu_ = tex ? tex->wu : 0;
    curWv_ = tex ? tex->wv : 0;
  } else if (!opaque) {
    curOpaque_ = false;
  }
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

void DrawContext::flush() {
  if (!sdl_ || verts_.empty()) {
    verts_.clear();
    idx_.clear();
    glowVerts_.clear();
    glowIdx_.clear();
    return;
  }
  SDL_BlendMode mode = curOpaque_ ? SDL_BLENDMODE_NONE : sdlBlend(curBlend_);
  if (curTex_) SDL_SetTextureBlendMode(curTex_, mode);
  else SDL_SetRenderDrawBlendMode(sdl_, mode);
  SDL_RenderGeometry(sdl_, curTex_, verts_.data(), static_cast<int>(verts_.size()), idx_.data(),
                     static_cast<int>(idx_.size()));
  ++drawCalls;
  if (!glowVerts_.empty() && curTex_) {
    // Light of the batch's bright fades over what the batch has just covered.
    // Overlapping bright quads of one batch get their light after all of their
    // covers: light adds up in any order, so only a later quad's cover over an
    // earlier one's light differs, and that by a few percent.
    SDL_SetTextureBlendMode(curTex_, SDL_BLENDMODE_ADD);
    SDL_RenderGeometry(sdl_, curTex_, glowVerts_.data(), static_cast<int>(glowVerts_.size()), glowIdx_.data(),
                       static_cast<int>(glowIdx_.size()));
    ++drawCalls;
  }
  verts_.clear();
  idx_.clear();
  glowVerts_.clear();
  glowIdx_.clear();
}

void DrawContext::quad(const TexRef& tex, const Affine& xf, const Bounds& box, float u0, float v0,
                       float u1, float v1, const Color& c, Blend b, Fade fade) {
  if (!sdl_ || !tex.tex || c.a < 0.5f / 255) return;  // nothing would show
  begin(&tex, b, tex.opaque && c.a >= 1);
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
  }
  const int q[6] = {0, 1, 2, 0, 2, 3};
  auto put = [&](std::vector<SDL_Vertex>& verts, std::vector<int>& idx, SDL_Color col) {
    const int base = static_cast<int>(verts.size());
    auto corner = [&](float lx, float ly, float u, float v) {
      Vec2 p = m.apply(lx, ly);
      verts.push_back({{p.x, p.y}, col, {u, v}});
    };
    corner(box.xMin, box.yMin, u0, v0);
    corner(box.xMax, box.yMin, u1, v0);
    corner(box.xMax, box.yMax, u1, v1);
    corner(box.xMin, box.yMax, u0, v1);
    for (int i : q) idx.push_back(base + i);
  };
  put(verts_, idx_, toSdl(cover));
  // Additive: the texture's colour times its own alpha times the vertex colour.
  if (light >= 0.5f / 255) put(glowVerts_, glowIdx_, toSdl({c.r * light, c.g * light, c.b * light, 1}));
  ++quads;
}

void DrawContext::triangles(const Affine& xf, const std::vector<Vec2>& pts,
                            const std::vector<Color>& cols, const std::vector<int>& idx, Blend b,
                            bool opaque) {
  if (!sdl_ || pts.empty()) return;
  opaque = opaque && b == Blend::Normal;
  if (curTex_ && curWhite_ && b == curBlend_ && verts_.size() <= 60000) {
    if (!opaque) curOpaque_ = false;  // joins the page's batch
  } else {
    begin(nullptr, b, opaque);
  }
  const SDL_FPoint uv = curTex_ ? SDL_FPoint{curWu_, curWv_} : SDL_FPoint{0, 0};
  Affine m = contentToPixels * xf;
  int base = static_cast<int>(verts_.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 p = m.apply(pts[i].x, pts[i].y);
    verts_.push_back({{p.x, p.y}, toSdl(cols[i < cols.size() ? i : cols.size() - 1]), uv});
  }
  for (int i : idx) idx_.push_back(base + i);
}

void TargetPool::clear() {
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

SDL_Texture* DrawContext::pushTarget() {
  if (!sdl_) return nullptr;
  flush();
  auto& pool = pool_->content;
  if (static_cast<int>(pool.size()) <= depth_) pool.push_back(makeTarget(sdl_));
  SDL_Texture* t = pool[depth_++];
  targetStack_.push_back(SDL_GetRenderTarget(sdl_));
  SDL_SetRenderTarget(sdl_, t);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
  SDL_RenderClear(sdl_);
  return t;
}

SDL_Texture* DrawContext::maskTarget() {
  if (!sdl_) return nullptr;
  flush();
  auto& pool = pool_->masks;
  if (static_cast<int>(pool.size()) < depth_) pool.resize(depth_, nullptr);
  SDL_Texture*& t = pool[depth_ - 1];
  if (!t) t = makeTarget(sdl_);
  SDL_SetRenderTarget(sdl_, t);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
  SDL_RenderClear(sdl_);
  return t;
}

void DrawContext::popTarget(SDL_Texture* content, SDL_Texture* mask) {
  if (!sdl_) return;
  flush();
  if (mask) {
    // Multiply the content by the mask's alpha.
    SDL_SetRenderTarget(sdl_, content);
    SDL_SetTextureBlendMode(mask, multiplyByAlphaBlend());
    SDL_RenderCopy(sdl_, mask, nullptr, nullptr);
    ++drawCalls;
  }
  SDL_SetRenderTarget(sdl_, targetStack_.back());
  targetStack_.pop_back();
  --depth_;
  // Content in the target holds premultiplied colour.
  SDL_SetTextureBlendMode(content, premultipliedBlend());
  SDL_RenderCopy(sdl_, content, nullptr, nullptr);
  ++drawCalls;
}

void DrawContext::popTargetAs(SDL_Texture* content, const Affine& xf, const Bounds& box, const Bounds& uv,
                              float alpha) {
  if (!sdl_) return;
  flush();
  SDL_SetRenderTarget(sdl_, targetStack_.back());
  targetStack_.pop_back();
  --depth_;
  if (alpha <= 0) return;
  // The target holds premultiplied colour: fading scales colour and alpha alike.
  SDL_Color col = toSdl({alpha, alpha, alpha, alpha});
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
  SDL_RenderGeometry(sdl_, content, v, 4, idx, 6);
  ++drawCalls;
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
  targetStack_.push_back(SDL_GetRenderTarget(sdl_));
  reducedStack_.push_back(contentToPixels);
  Affine s;
  s.a = static_cast<float>(rw) / w;
  s.d = static_cast<float>(rh) / h;
  contentToPixels = s * contentToPixels;
  SDL_SetRenderTarget(sdl_, t);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
  SDL_RenderClear(sdl_);
  return t;
}

void DrawContext::popReduced(SDL_Texture* t, float alpha) {
  if (!sdl_ || !t) return;
  flush();
  SDL_SetRenderTarget(sdl_, targetStack_.back());
  targetStack_.pop_back();
  contentToPixels = reducedStack_.back();
  reducedStack_.pop_back();
  if (alpha < 0.5f / 255) return;
  const Uint8 q = static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
  SDL_SetTextureColorMod(t, q, q, q);
  SDL_SetTextureAlphaMod(t, q);
  SDL_SetTextureBlendMode(t, premultipliedBlend());
  SDL_RenderCopy(sdl_, t, nullptr, nullptr);
  ++drawCalls;
}

Bounds DrawContext::visibleContent() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  Affine inv = contentToPixels.inverse();
  Vec2 a = inv.apply(0, 0), b = inv.apply(static_cast<float>(w), static_cast<float>(h));
  return {a.x, a.y, b.x, b.y};
}

}  // namespace eng
