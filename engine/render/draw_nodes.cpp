// Drawing the display tree: each node's draw step, the groups drawn through
// pictures of their own, the search for the opaque node that hides what lies
// below it, and the measure of a text with the renderer's fonts. The nodes
// are declared in engine/display; how they are drawn lives here, above them.
#include "engine/render/draw_nodes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/assets.h"
#include "engine/display/shapes.h"
#include "engine/render/draw.h"
#include "engine/render/textures.h"

namespace eng {

namespace {
Color mul(const Color& c, const Color& t, float a) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a * a}; }
constexpr float kPi = 3.14159265358979f;
}  // namespace

// ---- Group drawing (needs the draw context) ----

namespace {
// A view whose first shown child is a plain veil over the screen (an overlay
// that veils what lies below), faded as one picture: outside the box of what
// lies on the veil, that picture is the veil alone, so there the veil is laid
// on as a plain rectangle faded by `a`; only the box is composed (and, for a
// frozen view, kept). The same pixels as the whole view faded as one picture,
// for the box's pixels instead of the screen's. False when the view is not
// of that shape or the box is most of the screen.
bool drawVeiledFade(Group& g, DrawContext& ctx, float a) {
  const auto& kids = g.children();
  size_t first = 0;
  while (first < kids.size() && (!kids[first]->isVisible || kids[first]->alpha <= 0)) ++first;
  if (first >= kids.size()) return false;
  auto* veil = dynamic_cast<Rect*>(kids[first].get());
  if (!veil || !veil->freezesBelow || std::string_view(veil->typeName()) != "rect" || !veil->hasFill || veil->gradient ||
      (veil->strokeWidth > 0 && veil->stroke.a > 0) || veil->blend != Blend::Normal || veil->rotation != 0)
    return false;
  const Bounds screen = ctx.visibleContent();
  Bounds vb = veil->contentBounds();
  vb = {std::max(vb.xMin, screen.xMin), std::max(vb.yMin, screen.yMin), std::min(vb.xMax, screen.xMax),
        std::min(vb.yMax, screen.yMax)};
  if (vb.empty()) return false;
  // What lies on the veil, in content units, a little wider for soft edges.
  Bounds on{0, 0, -1, -1};
  for (size_t i = first + 1; i < kids.size(); ++i) {
    const Node& c = *kids[i];
    if (!c.isVisible || c.alpha <= 0) continue;
    const Bounds b = c.contentBounds();
    if (b.empty()) continue;
    on = on.empty() ? b : Bounds{std::min(on.xMin, b.xMin), std::min(on.yMin, b.yMin), std::max(on.xMax, b.xMax), std::max(on.yMax, b.yMax)};
  }
  if (on.empty()) return false;
  const float pad = 8;
  SDL_Rect area = ctx.pixelArea(Affine{}, {on.xMin - pad, on.yMin - pad, on.xMax + pad, on.yMax + pad});
  const float sw = screen.xMax - screen.xMin, sh = screen.yMax - screen.yMin;
  const Affine toContent = ctx.contentToPixels.inverse();
  const Vec2 p0 = toContent.apply(static_cast<float>(area.x), static_cast<float>(area.y));
  const Vec2 p1 = toContent.apply(static_cast<float>(area.x + area.w), static_cast<float>(area.y + area.h));
  const Bounds box{p0.x, p0.y, p1.x, p1.y};
  if (area.w <= 0 || area.h <= 0 || (box.xMax - box.xMin) * (box.yMax - box.yMin) > 0.7f * sw * sh) return false;
  // The veil beyond the box: up to four strips of it.
  const Color c = mul(veil->fill, veil->tint, a * veil->alpha);
  if (c.a >= 0.5f / 255) {
    const Bounds strips[4] = {{vb.xMin, vb.yMin, vb.xMax, std::min(vb.yMax, box.yMin)},
                              {vb.xMin, std::max(vb.yMin, box.yMax), vb.xMax, vb.yMax},
                              {vb.xMin, std::max(vb.yMin, box.yMin), std::min(vb.xMax, box.xMin), std::min(vb.yMax, box.yMax)},
                              {std::max(vb.xMin, box.xMax), std::max(vb.yMin, box.yMin), vb.xMax, std::min(vb.yMax, box.yMax)}};
    for (const Bounds& r : strips) {
      if (r.xMax <= r.xMin || r.yMax <= r.yMin) continue;
      ctx.triangles(Affine{}, {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}}, {c, c, c, c},
                    {0, 1, 2, 0, 2, 3}, Blend::Normal, c.a >= 1);
    }
  }
  const Bounds uv{(box.xMin - screen.xMin) / sw, (box.yMin - screen.yMin) / sh, (box.xMax - screen.xMin) / sw,
                  (box.yMax - screen.yMin) / sh};
  auto drawOn = [&] {
    for (size_t i = first; i < kids.size(); ++i) kids[i]->draw(ctx, Affine{}, 1);
  };
  if (g.frozen) {
    // The box's picture is taken on the first frame and faded from then on.
    bool fresh = false;
    SDL_Texture* t = ctx.snapshot(&g, fresh);
    if (!t) return false;
    if (fresh) {
      ctx.pushInto(t);
      drawOn();
      ctx.popTargetAs(t, Affine{}, box, uv, a);
    } else {
      ctx.drawTargetAs(t, Affine{}, box, uv, a);
    }
    return true;
  }
  SDL_Texture* t = ctx.pushTarget(&area);
  if (!t) return false;
  drawOn();
  ctx.popTargetAs(t, Affine{}, box, uv, a);
  return true;
}
}  // namespace

void Group::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  Affine local = localTransform();
  if (ctx.active() && compose == Compose::Whole && a < 1) {
    // Opaque into a picture of its own, then that picture faded. Only the
    // group's own box of the picture is drawn back: filling a whole screen
    // for a small figure would cost a screen of pixels each frame.
    Affine xf = parentXf * local;
    Bounds area = ctx.visibleContent();
    Bounds own = contentBounds();  // in the tree's space; map it to where it is drawn
    if (!own.empty()) {
      Affine toDrawn = xf * localTransform().inverse() * (parent_ ? parent_->contentTransform().inverse() : Affine{});
      Vec2 p[4] = {toDrawn.apply(own.xMin, own.yMin), toDrawn.apply(own.xMax, own.yMin), toDrawn.apply(own.xMin, own.yMax),
                   toDrawn.apply(own.xMax, own.yMax)};
      const float pad = 8;  // blurred edges and relief copies reach a little beyond the boxes
      Bounds b{p[0].x, p[0].y, p[0].x, p[0].y};
      for (const Vec2& q : p) b = {std::min(b.xMin, q.x), std::min(b.yMin, q.y), std::max(b.xMax, q.x), std::max(b.yMax, q.y)};
      area = {std::max(area.xMin, b.xMin - pad), std::max(area.yMin, b.yMin - pad), std::min(area.xMax, b.xMax + pad),
              std::min(area.yMax, b.yMax + pad)};
    }
    if (area.empty()) return;
    Bounds screen = ctx.visibleContent();
    float sw = screen.xMax - screen.xMin, sh = screen.yMax - screen.yMin;
    Bounds uv{(area.xMin - screen.xMin) / sw, (area.yMin - screen.yMin) / sh, (area.xMax - screen.xMin) / sw,
              (area.yMax - screen.yMin) / sh};
    SDL_Texture* t = ctx.pushTarget();
    drawContent(ctx, xf, 1);
    ctx.popTargetAs(t, Affine{}, area, uv, a);
    return;
  }
  if (ctx.active() && resolution > 0 && resolution < 1) {
    if (children_.empty()) return;  // nothing to lay on: no picture to stretch over the screen
    // Where the children lie, in the space drawn to: only that part is laid back.
    Bounds own = contentBounds();
    bool boxed = !own.empty() && maskImage.empty();
    if (boxed) {
      const Affine toDrawn = parentXf * local * localTransform().inverse() * (parent_ ? parent_->contentTransform().inverse() : Affine{});
      const Vec2 p[4] = {toDrawn.apply(own.xMin, own.yMin), toDrawn.apply(own.xMax, own.yMin), toDrawn.apply(own.xMin, own.yMax),
                         toDrawn.apply(own.xMax, own.yMax)};
      const float pad = 8;  // soft edges reach a little beyond the boxes
      own = {p[0].x, p[0].y, p[0].x, p[0].y};
      for (const Vec2& q : p) own = {std::min(own.xMin, q.x), std::min(own.yMin, q.y), std::max(own.xMax, q.x), std::max(own.yMax, q.y)};
      own = {own.xMin - pad, own.yMin - pad, own.xMax + pad, own.yMax + pad};
    }
    SDL_Texture* t = ctx.pushReduced(resolution);
    if (t) {
      drawContent(ctx, parentXf * local, 1);
      ctx.popReduced(t, a, boxed ? &own : nullptr);
      return;
    }
  }
  const bool atRest = local.isIdentity();
  if (ctx.active() && compose == Compose::Screen && a < 1 && atRest && parentXf.isIdentity() && drawVeiledFade(*this, ctx, a))
    return;
  if (ctx.active() && compose == Compose::Screen && frozen) {
    // The picture taken the first frame, posed and faded as it is now.
    bool fresh = false;
    if (SDL_Texture* t = ctx.snapshot(this, fresh)) {
      const Affine pose = parentXf * local * parentXf.inverse();
      if (!fresh && frozenOpaque && a >= 1 && pose.isIdentity()) {
        // An opaque picture at rest: laid on without blending.
        ctx.layOpaqueDarkened(t);
        return;
      }
      if (!fresh && overBlack && pose.isIdentity()) {
        // Over black, the picture (premultiplied colour) faded is the same
        // picture darkened: laid on without blending.
        const float keep = ctx.darken;
        ctx.darken = keep * a;
        ctx.layOpaqueDarkened(t);
        ctx.darken = keep;
        return;
      }
      if (fresh) {
        // Drawn over an opaque cover found inside the group: the picture is opaque.
        frozenOpaque = ctx.skipping &&
                       std::find(ctx.occluderPath.begin(), ctx.occluderPath.end(), this) != ctx.occluderPath.end();
        ctx.pushInto(t);
        drawContent(ctx, parentXf, 1);
        ctx.popTargetAs(t, pose, ctx.visibleContent(), {0, 0, 1, 1}, a);
      } else {
        ctx.drawTargetAs(t, pose, ctx.visibleContent(), {0, 0, 1, 1}, a);
      }
      return;
    }
  }
  if (ctx.active() && compose == Compose::Screen && overBlack && atRest) {
    // Faded over black: every colour laid on the screen is darkened by the
    // fade, which costs no pixel more than the view at rest.
    const float keep = ctx.darken;
    ctx.darken = keep * a;
    drawContent(ctx, parentXf * local, 1);
    ctx.darken = keep;
    return;
  }
  if (ctx.active() && compose == Compose::Screen && (a < 1 || !atRest)) {
    // The group as the screen shows it at rest, then posed and faded as one picture.
    SDL_Texture* t = ctx.pushTarget();
    drawContent(ctx, parentXf, 1);
    ctx.popTargetAs(t, parentXf * local * parentXf.inverse(), ctx.visibleContent(), {0, 0, 1, 1}, a);
    return;
  }
  drawContent(ctx, parentXf * local, a);
}

namespace {
// Whether `box` (local units) placed by xf (local to content) covers `area`.
bool covers(const Affine& xf, const Bounds& box, const Bounds& area) {
  if (xf.b != 0 || xf.c != 0) return false;  // turned: not worth the geometry
  Vec2 p = xf.apply(box.xMin, box.yMin), q = xf.apply(box.xMax, box.yMax);
  return std::min(p.x, q.x) <= area.xMin && std::max(p.x, q.x) >= area.xMax && std::min(p.y, q.y) <= area.yMin &&
         std::max(p.y, q.y) >= area.yMax;
}

struct OccluderSearch {
  DrawContext& ctx;
  Bounds area;
  const Node* veil = nullptr;
  std::vector<const Group*> path;
  const Node* found = nullptr;
  std::vector<const Group*> foundPath;
  bool passedVeil = false, foundAboveVeil = false;

  bool opaqueCover(const Node& n, const Affine& xf) {
    if (n.blend != Blend::Normal || n.tint.a < 1) return false;
    if (auto img = dynamic_cast<const Image*>(&n)) {
      if (img->blur > 0 || img->sourceRect || !covers(xf, img->localBox(), area)) return false;
      return ctx.textures()->image(img->assetName()).opaque;
    }
    if (auto r = dynamic_cast<const Rect*>(&n)) {
      if (!r->hasFill) return false;
      if (r->gradient ? r->gradient->top.a < 1 || r->gradient->bottom.a < 1 : r->fill.a < 1) return false;
      return covers(xf, r->localBox(), area);
    }
    return false;
  }
  // Visits the tree in drawing order; the last opaque cover wins. Groups drawn
  // through a picture of their own (faded wholes, screens in transition,
  // masks) are not entered: they are drawn as they are.
  void visit(const Group& g, const Affine& xf) {
    path.push_back(&g);
    for (const NodePtr& c : g.children()) {
      if (c.get() == veil) passedVeil = true;
      if (!c->isVisible || c->alpha < 1) continue;
      Affine cx = xf * c->localTransform();
      if (auto sub = dynamic_cast<const Group*>(c.get())) {
        if (!sub->maskImage.empty() || sub->resolution < 1) continue;
        if (sub->compose == Group::Compose::Screen) {
          if (!sub->localTransform().isIdentity()) continue;
          // A frozen view whose picture is taken is drawn as that picture: it
          // hides what lies below when it was taken over an opaque cover.
          if (sub->frozen && ctx.hasSnapshot(sub)) {
            if (sub->frozenOpaque) {
              found = sub;
              foundPath = path;
              foundAboveVeil = passedVeil;
            }
            continue;
          }
        }
        visit(*sub, cx);
      } else if (opaqueCover(*c, cx)) {
        found = c.get();
        foundPath = path;
        foundAboveVeil = passedVeil;
      }
    }
    path.pop_back();
  }
};
}  // namespace

void hideBelow(DrawContext& ctx, const Node& veil) {
  ctx.occluder = &veil;
  ctx.occluderPath.clear();
  for (const Group* g = veil.parent(); g; g = g->parent()) ctx.occluderPath.insert(ctx.occluderPath.begin(), g);
  ctx.skipping = true;
}

const Node* findOccluder(DrawContext& ctx, const Group& root, const Node* veil, bool* aboveVeil) {
  ctx.occluder = nullptr;
  ctx.occluderPath.clear();
  ctx.skipping = false;
  if (aboveVeil) *aboveVeil = false;
  if (!ctx.active() || !ctx.textures() || !root.isVisible || root.alpha < 1) return nullptr;
  OccluderSearch s{ctx, ctx.visibleContent(), veil};
  s.visit(root, root.localTransform());
  if (aboveVeil) *aboveVeil = s.foundAboveVeil;
  if (!s.found) return nullptr;
  ctx.occluder = s.found;
  ctx.occluderPath = std::move(s.foundPath);
  ctx.skipping = true;
  return s.found;
}

void Group::drawContent(DrawContext& ctx, const Affine& xf, float a) {
  bool masked = !maskImage.empty() && ctx.active();
  // Nothing shows beyond the mask: only its box of the target is used.
  Vec2 ms{0, 0};
  Affine mx;
  SDL_Rect area{0, 0, 0, 0};
  if (masked) {
    ms = imageSize(maskImage);
    mx = xf * Affine::make(maskX, maskY, 0, maskScaleX, maskScaleY);
    area = ctx.pixelArea(mx, {-ms.x / 2, -ms.y / 2, ms.x / 2, ms.y / 2});
    if (area.w <= 0 || area.h <= 0) return;
  }
  SDL_Texture* content = masked ? ctx.pushTarget(&area) : nullptr;
  // Copy: a child's draw never changes the tree, but stay safe against it.
  for (size_t i = 0; i < children_.size(); ++i) {
    Node* c = children_[i].get();
    if (ctx.hidden(c)) continue;
    if (c == ctx.resumeAt) ctx.resumeAt = nullptr;  // already in the picture drawn on
    else if (c == ctx.freezeAt) ctx.drawThrough(*c, xf, a);
    else c->draw(ctx, xf, a);
  }
  if (masked) {
    SDL_Texture* mask = ctx.maskTarget(&area);
    TexRef t = ctx.textures()->image(maskImage);
    ctx.quad(t, mx, {-ms.x / 2, -ms.y / 2, ms.x / 2, ms.y / 2}, 0, 0, 1, 1, {1, 1, 1, 1}, Blend::Normal);
    ctx.popTarget(content, mask, &area);
  }
}

void Image::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active()) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  Affine xf = parentXf * localTransform();
  Bounds box = localBox();
  if (blur > 0) {
    TexRef t = ctx.textures()->blurred(asset_, blur);
    if (!t.tex) return;
    // The blurred texture is padded on every side.
    Vec2 s = imageSize(asset_);
    float padX = (t.pw / t.density - s.x) / 2, padY = (t.ph / t.density - s.y) / 2;
    float sx = s.x > 0 ? w_ / s.x : 1, sy = s.y > 0 ? h_ / s.y : 1;
    box = {box.xMin - padX * sx, box.yMin - padY * sy, box.xMax + padX * sx, box.yMax + padY * sy};
    ctx.quad(t, xf, box, 0, 0, 1, 1, mul({1, 1, 1, 1}, tint, a), blend, fade);
    return;
  }
  TexRef t = ctx.textures()->image(asset_);
  if (!t.tex) return;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (sourceRect) {
    float lw = t.pw / t.density, lh = t.ph / t.density;
    u0 = sourceRect->xMin / lw;
    v0 = sourceRect->yMin / lh;
    u1 = sourceRect->xMax / lw;
    v1 = sourceRect->yMax / lh;
  }
  ctx.quad(t, xf, box, u0, v0, u1, v1, mul({1, 1, 1, 1}, tint, a), blend, fade);
}

void Sprite::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active()) return;
  float a = parentAlpha * alpha;
  if (a <= 0 || sheet_.frameW <= 0 || sheet_.frameH <= 0) return;
  const Affine xf = parentXf * localTransform();
  const Textures::SheetFrame fr = ctx.textures()->sheetFrame(sheet_.image, sheetFrame(), sheet_.frameW, sheet_.frameH);
  if (fr.kind == Textures::SheetFrame::Empty) return;
  if (fr.kind == Textures::SheetFrame::Cut) {
    // The frame's cut box at its place in the frame.
    const Bounds b = localBox();
    const float w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    const Bounds cut{b.xMin + fr.part.xMin * w, b.yMin + fr.part.yMin * h, b.xMin + fr.part.xMax * w,
                     b.yMin + fr.part.yMax * h};
    ctx.quad(fr.tex, xf, cut, 0, 0, 1, 1, mul({1, 1, 1, 1}, tint, a), blend, fade);
    return;
  }
  TexRef t = ctx.textures()->image(sheet_.image);
  if (!t.tex) return;
  float lw = t.pw / t.density, lh = t.ph / t.density;
  int cols = std::max(1, static_cast<int>(std::floor(lw / sheet_.frameW + 0.01f)));
  int f = sheetFrame() - 1;
  float fx = (f % cols) * sheet_.frameW, fy = (f / cols) * sheet_.frameH;
  ctx.quad(t, xf, localBox(), fx / lw, fy / lh, (fx + sheet_.frameW) / lw, (fy + sheet_.frameH) / lh,
           mul({1, 1, 1, 1}, tint, a), blend, fade);
}

namespace {
// Fill a convex outline (fan from its centre) and stroke it (a ring centred on the edge).
void drawOutline(DrawContext& ctx, const Affine& xf, const std::vector<Vec2>& outline, const Shape& s,
                 const Bounds& box, float a) {
  static thread_local std::vector<Vec2> pts;
  static thread_local std::vector<Color> cols;
  static thread_local std::vector<int> idx;
  size_t n = outline.size();
  if (n < 3) return;
  auto colourAt = [&](float y) {
    if (!s.gradient) return mul(s.fill, s.tint, a);
    float t = box.yMax > box.yMin ? (y - box.yMin) / (box.yMax - box.yMin) : 0;
    const Color &c0 = s.gradient->top, &c1 = s.gradient->bottom;
    Color c{c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t, c0.a + (c1.a - c0.a) * t};
    return mul(c, s.tint, a);
  };
  if (s.hasFill && (s.gradient || s.fill.a > 0)) {
    pts.clear();
    cols.clear();
    idx.clear();
    float cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
    pts.push_back({cx, cy});
    cols.push_back(colourAt(cy));
    for (auto& p : outline) {
      pts.push_back(p);
      cols.push_back(colourAt(p.y));
    }
    for (size_t i = 0; i < n; ++i) {
      idx.push_back(0);
      idx.push_back(static_cast<int>(1 + i));
      idx.push_back(static_cast<int>(1 + (i + 1) % n));
    }
    bool opaque = true, seen = false;
    for (const Color& c : cols) {
      opaque = opaque && c.a >= 1;
      seen = seen || c.a >= 0.5f / 255;
    }
    if (seen) ctx.triangles(xf, pts, cols, idx, s.blend, opaque);
  }
  if (s.strokeWidth > 0 && s.stroke.a > 0) {
    pts.clear();
    cols.clear();
    idx.clear();
    float hw = s.strokeWidth / 2;
    Color c = mul(s.stroke, s.tint, a);
    // A band centred on the edge, of the same width everywhere: each point moves
    // along the bisector of its two edges' outward normals, by the miter length.
    // (Moving along the direction from the centre would thin the long sides of
    // a wide shape to nothing.)
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
      const Vec2 &p = outline[i], &q = outline[(i + 1) % n];
      area += p.x * q.y - q.x * p.y;
    }
    const float turn = area >= 0 ? 1.f : -1.f;  // which side is outside
    auto normal = [&](const Vec2& p, const Vec2& q) {
      float dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
      if (len < 1e-6f) return Vec2{0, 0};
      return Vec2{turn * dy / len, -turn * dx / len};
    };
    for (size_t i = 0; i < n; ++i) {
      const Vec2& prev = outline[(i + n - 1) % n];
      const Vec2& p = outline[i];
      const Vec2& next = outline[(i + 1) % n];
      Vec2 n0 = normal(prev, p), n1 = normal(p, next);
      Vec2 m{n0.x + n1.x, n0.y + n1.y};
      float ml = std::sqrt(m.x * m.x + m.y * m.y);
      if (ml < 1e-4f) m = n1.x != 0 || n1.y != 0 ? n1 : n0, ml = 1;
      m = {m.x / ml, m.y / ml};
      // Miter length: hw / cos(half the turn), limited for very sharp corners.
      float cosHalf = m.x * n1.x + m.y * n1.y;
      float len = hw / std::max(cosHalf, 0.25f);
      pts.push_back({p.x + m.x * len, p.y + m.y * len});
      pts.push_back({p.x - m.x * len, p.y - m.y * len});
      cols.push_back(c);
      cols.push_back(c);
    }
    for (size_t i = 0; i < n; ++i) {
      int o0 = static_cast<int>(2 * i), i0 = o0 + 1;
      int o1 = static_cast<int>(2 * ((i + 1) % n)), i1 = o1 + 1;
      idx.insert(idx.end(), {o0, o1, i1, o0, i1, i0});
    }
    if (c.a >= 0.5f / 255) ctx.triangles(xf, pts, cols, idx, s.blend, c.a >= 1);
  }
}

void roundedOutline(std::vector<Vec2>& out, const Bounds& b, float r, float pixelsPerUnit) {
  out.clear();
  float w = b.xMax - b.xMin, h = b.yMax - b.yMin;
  r = std::clamp(r, 0.f, std::min(w, h) / 2);
  if (r <= 0.01f) {
    out = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
    return;
  }
  // About one segment per 2 pixels of arc length on screen: smooth at any size.
  int seg = std::clamp(static_cast<int>(r * pixelsPerUnit * 0.8f), 4, 32);
  const Vec2 centres[4] = {{b.xMax - r, b.yMin + r}, {b.xMax - r, b.yMax - r}, {b.xMin + r, b.yMax - r}, {b.xMin + r, b.yMin + r}};
  for (int k = 0; k < 4; ++k) {
    float start = -90.f + 90.f * k;
    for (int i = 0; i <= seg; ++i) {
      float ang = (start + 90.f * i / seg) * kPi / 180.f;
      Vec2 p{centres[k].x + r * std::cos(ang), centres[k].y + r * std::sin(ang)};
      // Where two arcs meet at one point (a pill: the radius half the height or
      // width) the point is kept once: a zero-length edge has no direction, and
      // the outline's band would be pushed far out there.
      if (!out.empty() && std::fabs(p.x - out.back().x) < 1e-4f && std::fabs(p.y - out.back().y) < 1e-4f) continue;
      out.push_back(p);
    }
  }
  if (out.size() > 1 && std::fabs(out.front().x - out.back().x) < 1e-4f &&
      std::fabs(out.front().y - out.back().y) < 1e-4f)
    out.pop_back();
}
}  // namespace

void Rect::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active()) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  Bounds b = localBox();
  static thread_local std::vector<Vec2> o;
  o = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  drawOutline(ctx, parentXf * localTransform(), o, *this, b, a);
}

void RoundedRect::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active()) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  Bounds b = localBox();
  static thread_local std::vector<Vec2> o;
  Affine xf = parentXf * localTransform();
  float ppu = std::sqrt(std::fabs(ctx.contentToPixels.a * xf.a * ctx.contentToPixels.d * xf.d) + 1e-6f);
  roundedOutline(o, b, radius, ppu);
  drawOutline(ctx, xf, o, *this, b, a);
}

void Circle::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active()) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  Bounds b = localBox();
  float cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  Affine xf = parentXf * localTransform();
  float pixR = radius * std::sqrt(std::fabs(ctx.contentToPixels.a * xf.a * ctx.contentToPixels.d * xf.d) + 1e-6f);
  int seg = std::clamp(static_cast<int>(pixR * 0.8f), 12, 96);
  static thread_local std::vector<Vec2> o;
  o.clear();
  for (int i = 0; i < seg; ++i) {
    float ang = 2 * kPi * i / seg;
    o.push_back({cx + radius * std::cos(ang), cy + radius * std::sin(ang)});
  }
  drawOutline(ctx, xf, o, *this, b, a);
}

void Line::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active() || pts_.size() < 2) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  static thread_local std::vector<Vec2> pts;
  static thread_local std::vector<Color> cols;
  static thread_local std::vector<int> idx;
  pts.clear();
  cols.clear();
  idx.clear();
  Color c = mul(color, tint, a);
  float hw = strokeWidth / 2;
  for (size_t i = 0; i + 1 < pts_.size(); ++i) {
    Vec2 p = pts_[i], q = pts_[i + 1];
    float dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-5f) continue;
    float nx = -dy / len * hw, ny = dx / len * hw;
    int base = static_cast<int>(pts.size());
    pts.insert(pts.end(), {{p.x + nx, p.y + ny}, {q.x + nx, q.y + ny}, {q.x - nx, q.y - ny}, {p.x - nx, p.y - ny}});
    cols.insert(cols.end(), {c, c, c, c});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  ctx.triangles(parentXf * localTransform(), pts, cols, idx, blend);
}

void Text::measure() const {
  if (measured_) return;
  int px = std::max(1, static_cast<int>(std::lround(size_ * kDensity)));
  int w = 0, h = 0;
  measureText(font_, px, text_, wrapWidth * kDensity, &w, &h);
  mw_ = w / kDensity;
  mh_ = h / kDensity;
  measured_ = true;
}

void Text::draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) {
  if (!isVisible || !ctx.active() || text_.empty()) return;
  float a = parentAlpha * alpha;
  if (a <= 0) return;
  TexRef t = ctx.textures()->text(font_, size_, text_, wrapWidth);
  if (!t.tex) return;
  Affine xf = parentXf * localTransform();
  Bounds b = localBox();
  // The texture may differ slightly from the measured box; keep its own size.
  float tw = t.pw / t.density, th = t.ph / t.density;
  Bounds box{b.xMin, b.yMin, b.xMin + tw, b.yMin + th};
  if (wrapWidth > 0 && align != TextAlign::Left) {
    float extra = (b.xMax - b.xMin) - tw;
    float shift = align == TextAlign::Center ? extra / 2 : extra;
    box.xMin += shift;
    box.xMax += shift;
  }
  if (outline > 0) {
    // Copies of the letters in a ring (two rings when thick), so the edge stays round.
    const Color oc = mul(outlineColor, tint, a);
    const int rings = outline > 3 ? 2 : 1;
    for (int r = 1; r <= rings; ++r) {
      const float rad = outline * static_cast<float>(r) / static_cast<float>(rings);
      const int n = 8 * r + 4;
      for (int k = 0; k < n; ++k) {
        const float ang = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        const float dx = rad * std::cos(ang), dy = rad * std::sin(ang);
        Bounds ob{box.xMin + dx, box.yMin + dy, box.xMax + dx, box.yMax + dy};
        ctx.quad(t, xf, ob, 0, 0, 1, 1, oc, blend);
      }
    }
  }
  if (embossed) {
    float o = std::max(0.5f, size_ / 40.f);
    Bounds up{box.xMin - o, box.yMin - o, box.xMax - o, box.yMax - o};
    Bounds dn{box.xMin + o, box.yMin + o, box.xMax + o, box.yMax + o};
    ctx.quad(t, xf, up, 0, 0, 1, 1, mul(highlight, tint, a), blend);
    ctx.quad(t, xf, dn, 0, 0, 1, 1, mul(shadow, tint, a), blend);
  }
  ctx.quad(t, xf, box, 0, 0, 1, 1, mul(color, tint, a), blend);
}

}  // namespace eng
