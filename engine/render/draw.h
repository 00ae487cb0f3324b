#pragma once
// Drawing: a batching layer over SDL_Renderer. Display nodes emit textured or
// coloured triangles in content coordinates; the context maps them to pixels
// and merges triangles that share a texture and blend mode into one
// SDL_RenderGeometry call. Batches are held until the frame (or the render
// target) ends, so a quad may join an earlier batch of its texture when its
// pixel box overlaps nothing drawn in between: the picture is the same, with
// fewer texture switches (a label between two pictures of one page).
// Without a renderer (logic-only runs) nothing is drawn.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "engine/display/node.h"

namespace eng {

class Textures;

// A picture as the renderer sees it: a texture of its own, or a rectangle of
// an atlas page shared with other pictures.
struct TexRef {
  SDL_Texture* tex = nullptr;
  int pw = 0, ph = 0;  // the picture's pixel size
  bool opaque = false;  // every pixel fully opaque
  float density = 2;    // pixels per content unit of the picture
  // Where the picture lies in the texture (0..1 of the texture): quads give
  // their uv in 0..1 of the picture and are mapped into this rectangle.
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // A texel of plain white in the texture (an atlas page's white block), in
  // 0..1 of the texture: plain fills draw from it without a texture switch.
  bool hasWhite = false;
  float wu = 0, wv = 0;
  // The box of the picture's pixels with any alpha, in 0..1 of the picture
  // (empty when nothing shows): beyond a texel around it a draw changes no
  // pixel, so only that part counts when draws are reordered.
  float cu0 = 0, cv0 = 0, cu1 = 1, cv1 = 1;
};

// Screen-sized render targets for masks. Each costs a screen of memory and
// time to make, so the engine keeps them from frame to frame and destroys them
// before the renderer goes (or when the screen size changes).
struct TargetPool {
  std::vector<SDL_Texture*> content, masks;
  struct Sized {
    SDL_Texture* tex;
    int w, h;
  };
  std::vector<Sized> reduced;
  // Pictures kept from frame to frame for frozen groups; one not used in a
  // frame is destroyed after it.
  struct Snapshot {
    const void* key;
    SDL_Texture* tex;
    bool used;
    bool stale = false;  // taken for an earlier freeze: taken anew on its next use
  };
  std::vector<Snapshot> snapshots;
  // A freeze of `key` starts: a picture kept for it from before is not its own.
  void freezeStarts(const void* key);
  // Pictures of the screen up to and including a veil (DrawContext::
  // beginThrough), each kept while its veil is shown; `id` names the veil's
  // showing. One texture of a picture no longer shown is kept spare for the
  // next veil while any picture is in use: making a screen-sized target costs
  // more than drawing a frame.
  struct Through {
    unsigned id;
    SDL_Texture* tex;
    bool used;
  };
  std::vector<Through> throughs;
  SDL_Texture* spare = nullptr;
  void sweepSnapshots();
  void clear();
  ~TargetPool() { clear(); }
};

// What SDL's software renderer can draw safely: triangles within the target
// (targetW x targetH pixels) and small enough for its integer arithmetic over
// a texture of texW x texH texels (0 for fills).
struct SoftwareLimits {
  float targetW = 0, targetH = 0, texW = 0, texH = 0;
};
// Triangles (idx in threes over verts) made safe for it: each cut to the
// target and to 128-pixel squares, colours and texture coordinates
// interpolated, the same pixels covered.
void softwareTriangles(const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx, const SoftwareLimits& lim,
                       std::vector<SDL_Vertex>& outVerts, std::vector<int>& outIdx);

class DrawContext {
 public:
  // Without a pool from the caller, the context makes its own targets and
  // destroys them when it ends.
  DrawContext(SDL_Renderer* r, Textures* t, TargetPool* pool = nullptr)
      : sdl_(r), textures_(t), pool_(pool ? pool : &ownPool_) {
    updateClip();
  }
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;
  SDL_Renderer* sdl() const { return sdl_; }
  Textures* textures() const { return textures_; }
  bool active() const { return sdl_ != nullptr; }

  // Content units to output pixels.
  Affine contentToPixels;
  void setContentToPixels(const Affine& m) { contentToPixels = m; }

  // A textured quad: box in the node's local space, xf local->content, uv in 0..1.
  // With Fade::Bright and normal blending, c.a is taken as the fade (see
  // fadeWeights): the quad is drawn with alpha `cover`, and the colour that
  // `colour` holds beyond it is added in a second, additive pass of the same
  // batch. Colour laid on = colour weight, backdrop kept = 1 - cover, in one
  // batch of two draw calls whatever the number of quads.
  void quad(const TexRef& tex, const Affine& xf, const Bounds& box, float u0, float v0, float u1,
            float v1, const Color& c, Blend b, Fade fade = Fade::Plain);
  // Coloured triangles: points in local space, one colour per point. `opaque`
  // says that every colour is fully opaque. They join the batch in progress
  // when its texture has a white texel, and a batch of them adopts the page
  // of the textured quad that follows.
  void triangles(const Affine& xf, const std::vector<Vec2>& pts, const std::vector<Color>& cols,
                 const std::vector<int>& idx, Blend b, bool opaque = false);
  void flush();

  // Hidden drawing: everything drawn before `occluder` (an opaque node that
  // covers the whole screen) is never seen, so it is skipped. Groups listed in
  // `occluderPath` hold the occluder and are entered while skipping.
  const Node* occluder = nullptr;
  std::vector<const Group*> occluderPath;
  bool skipping = false;
  // Whether the child of a group being drawn is skipped as hidden; the
  // occluder itself ends the skipping.
  bool hidden(const Node* child);

  // Drawing through veils: everything drawn up to and including a veil comes
  // from one opaque picture kept from frame to frame. keptThrough gives the
  // picture kept for veil showing `id` (marking it still in use), or null.
  // layThrough draws the veil `freezeAt` from its picture (the caller hides
  // all below the veil as below an occluder). beginThrough starts taking the
  // picture for the veil: on the kept picture `from` when given (the caller
  // hides all up to the veil `resumeAt` that picture was taken through), else
  // on black (`black`) or on nothing (an occluder lies under the veil); false
  // when no target can be made. Drawing the veil (drawThrough, from the group
  // that holds it) ends the picture and lays it on without blending.
  Node* freezeAt = nullptr;
  const Node* resumeAt = nullptr;
  SDL_Texture* keptThrough(unsigned id);
  void layThrough(Node& veil, SDL_Texture* picture);
  bool beginThrough(Node& veil, unsigned id, SDL_Texture* from, bool black);
  void drawThrough(Node& veil, const Affine& xf, float a);
  // Ends the picture without the veil and lays it on, when the drawing never
  // reached the veil.
  void finishThrough();

  // Render-target stack (masks and composed groups). pushTarget starts drawing
  // into a fresh, transparent, screen-sized target; the targets nest.
  // With `area` (pixels of the target), only that part is cleared, and only
  // that part is drawn back by popTarget: a small masked group costs its own
  // box, not two screens.
  SDL_Texture* pushTarget(const SDL_Rect* area = nullptr);
  // Ends the target and draws it 1:1 onto the one below, multiplied by the
  // mask's alpha if a mask is given.
  void popTarget(SDL_Texture* content, SDL_Texture* mask, const SDL_Rect* area = nullptr);
  SDL_Texture* maskTarget(const SDL_Rect* area = nullptr);
  // The pixels of the current target that `box` (local units) placed by xf
  // covers, rounded out by a pixel and clipped to the target; w or h is 0
  // when nothing of it is on the target.
  SDL_Rect pixelArea(const Affine& xf, const Bounds& box) const;
  // Ends the target and draws it onto the one below as one picture: the part
  // `uv` (0..1) of the target stretched over `box` (content units) placed by
  // xf, faded by alpha.
  void popTargetAs(SDL_Texture* content, const Affine& xf, const Bounds& box, const Bounds& uv, float alpha);
  // The screen-sized picture kept for `key` (a frozen group) from frame to
  // frame; `fresh` says it was just made and holds nothing yet. Null without
  // a renderer or when no target can be made.
  SDL_Texture* snapshot(const void* key, bool& fresh);
  bool hasSnapshot(const void* key) const;
  // Starts drawing into `t` (a snapshot), cleared; popTargetAs ends it.
  void pushInto(SDL_Texture* t);
  // Draws a picture made earlier (a snapshot) as popTargetAs does.
  void drawTargetAs(SDL_Texture* content, const Affine& xf, const Bounds& box, const Bounds& uv, float alpha);
  // Starts drawing into a transparent target of `fraction` of the screen's
  // size, with content mapped to it at that fraction; popReduced draws it back
  // stretched over the screen, faded by alpha.
  SDL_Texture* pushReduced(float fraction);
  // With `box` (content units, where the layer's pictures lie), only that
  // part of the picture is laid back: the same pixels, for the box's.
  void popReduced(SDL_Texture* t, float alpha, const Bounds* box = nullptr);
  // The screen's area in content units: what a screen-sized target covers.
  Bounds visibleContent() const;

  // Drawing a view that lies over nothing but black (a scene fading in or
  // out over the black backdrop): what reaches the screen has its colour
  // scaled by this, which is the same as the view faded as one picture over
  // black, without the picture or a veil. Draws into targets are left as
  // they are; their copies onto the screen are scaled.
  float darken = 1;
  // Lays a screen-sized opaque picture (a frozen view's) over the whole
  // target without blending, its colour scaled by `darken`.
  void layOpaqueDarkened(SDL_Texture* picture);

  int drawCalls = 0;
  int quads = 0;
  // Pixels laid on this frame (boxes of the draws clipped to their target),
  // blended and drawn without blending: what the rasterizer fills.
  double blendedPx = 0, opaquePx = 0;

 private:
  // A pixel box (in the current target) of something drawn in a batch.
  struct Box {
    float x0, y0, x1, y1;
  };
  struct Batch {
    SDL_Texture* tex = nullptr;
    Blend blend = Blend::Normal;
    // A batch of opaque pictures and shapes is drawn without blending; a
    // translucent one joining it makes the whole batch blended (the same
    // result for the opaque ones, and no extra draw call).
    bool opaque = false;
    bool white = false;  // the texture has a white texel at (wu, wv)
    float wu = 0, wv = 0;
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    // The additive light of Fade::Bright quads in the batch, drawn right after
    // it with the same texture.
    std::vector<SDL_Vertex> glowVerts;
    std::vector<int> glowIdx;
    // What the batch covers: the boxes of its draws, and beyond kMaxBoxes
    // their union in `rest`.
    std::vector<Box> boxes;
    Box rest{0, 0, 0, 0};
    bool hasRest = false;
    Box all{0, 0, 0, 0};  // the union of everything the batch covers
    double area = 0;      // the pixels of its draws' boxes within the target
    bool overlaps(const Box& b) const;
    void add(const Box& b);
  };
  // How far back a draw looks for a batch of its texture, and how many boxes
  // a batch keeps apart.
  static constexpr int kLookBack = 24;
  static constexpr size_t kMaxBoxes = 48, kMaxVerts = 60000;
  // The share of the target from which an opaque batch is kept unblended.
  static constexpr double kOwnBatchArea = 0.75;
  // The batch a draw of this texture (null: a plain fill) and blend joins,
  // made at the end when no earlier one can take it. `glow`: the draw has
  // additive light (it then joins only the last batch); `opaque`: it is drawn
  // without blending if its whole batch is.
  Batch& batchFor(const TexRef* tex, Blend b, const Box& box, bool glow, bool opaque);
  Batch& newBatch(const TexRef* tex, Blend b, bool opaque);
  double clippedArea(const Box& b) const;
  // A whole target copied onto the one below, blended.
  void countTargetCopy();
  // Draws wholly outside the current target (a pixel of margin) change
  // nothing and are left out.
  bool outside(const Box& b) const { return b.x1 < cutX0_ - 1 || b.y1 < cutY0_ - 1 || b.x0 > cutX1_ + 1 || b.y0 > cutY1_ + 1; }
  void setTarget(SDL_Texture* t);
  // The colour scale of a draw now: `darken` onto the screen, 1 into a target.
  float screenDarken() const { return targetStack_.empty() ? darken : 1.f; }
  void updateClip();
  void clearArea(const SDL_Rect* area);  // transparent, the whole target without an area
  // Pushes the current target and starts drawing into t, cleared (only `area`
  // with one, and clipped to it); leaveTarget goes back to the one below.
  void enterTarget(SDL_Texture* t, const SDL_Rect* area, bool clear = true);
  void leaveTarget();
  float clipW_ = 0, clipH_ = 0;  // the current target's size in pixels
  float cutX0_ = 0, cutY0_ = 0, cutX1_ = 0, cutY1_ = 0;  // the part of it drawn to (its clip)
  void drawBatch(Batch& bt);
  // SDL_RenderGeometry, with the triangles cut to the target on the software renderer.
  void renderGeometry(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx);
  SDL_Renderer* sdl_;
  Textures* textures_;
  // Batches waiting to be drawn, in order; `batches_` keeps their storage from
  // one flush to the next.
  std::vector<Batch> batches_;
  size_t used_ = 0;
  std::vector<Vec2> tmpPts_;  // a fill's points in pixels
  TargetPool ownPool_;
  TargetPool* pool_;
  std::vector<SDL_Texture*> targetStack_;
  // The clip of each target on the stack (w 0: none), the current one last.
  std::vector<SDL_Rect> clipStack_;
  void applyClip();
  std::vector<Affine> reducedStack_;  // contentToPixels outside each reduced target
  int depth_ = 0;
  // Copies a screen-sized picture over the whole target, without blending.
  void layOpaque(SDL_Texture* picture);
  bool takingThrough_ = false;  // the picture through the veil is being drawn
  SDL_Texture* through_ = nullptr;  // that picture
};

SDL_BlendMode sdlBlend(Blend b);

}  // namespace eng
