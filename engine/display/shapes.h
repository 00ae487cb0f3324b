#pragma once
// Drawable leaf nodes: images, sprites, shapes, lines and text.
#include <optional>
#include <utility>
#include <vector>

#include "engine/display/node.h"

namespace eng {

// A vertical gradient from the top colour to the bottom colour.
struct Gradient {
  Color top, bottom;
};

class Image : public Node {
 public:
  // An image at its logical size (its built PNG is twice that in pixels).
  static std::shared_ptr<Image> create(const std::string& logicalName);
  // An image stretched to the given size.
  static std::shared_ptr<Image> create(const std::string& logicalName, float w, float h);
  const char* typeName() const override { return "image"; }
  std::string assetName() const override { return asset_; }
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setWidth(float w) override { w_ = w; }
  void setHeight(float h) override { h_ = h; }
  // Gaussian blur radius in content units (0: none). Blurred variants are cached.
  float blur = 0;
  // Draw only part of the image: a source rectangle in logical units (for sheets).
  std::optional<Bounds> sourceRect;
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Image() = default;
  std::string asset_;
  float w_ = 0, h_ = 0;
};

// An image sheet: frames of a fixed size laid out row-major.
struct SheetSpec {
  std::string image;
  float frameW = 0, frameH = 0;
  int numFrames = 1;
};

// A named run of frames: either start/count or an explicit frame list (1-based).
struct Sequence {
  std::string name;
  int start = 1, count = 1;
  std::vector<int> frames;
  float timeMs = 1000;  // duration of one pass
  int loopCount = 0;    // 0: for ever
  enum Direction { Forward, Bounce } direction = Forward;
};

class Sprite : public Node {
 public:
  static std::shared_ptr<Sprite> create(const SheetSpec& sheet, std::vector<Sequence> seqs);
  const char* typeName() const override { return "sprite"; }
  std::string assetName() const override { return sheet_.image; }
  float width() const override { return sheet_.frameW; }
  float height() const override { return sheet_.frameH; }
  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  void setSequence(const std::string& name);
  const std::string& sequence() const { return seqs_[seq_].name; }
  // Frame index within the current sequence, 1-based.
  void setFrame(int f);
  int frame() const { return frameInSeq_ + 1; }
  // Frame of the sheet (1-based) currently shown.
  int sheetFrame() const;
  float timeScale = 1;
  // Called when a non-looping sequence ends ("ended") and at each loop ("loop").
  std::function<void(const std::string& phase)> onSprite;
  // Advances the animation by dt milliseconds (the engine calls it every tick while playing).
  void advance(double dtMs);
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Sprite() = default;
  SheetSpec sheet_;
  std::vector<Sequence> seqs_;
  size_t seq_ = 0;
  int frameInSeq_ = 0;
  int loopsDone_ = 0;
  double elapsed_ = 0;
  bool playing_ = false;
  bool backward_ = false;
  int seqLength() const;
};

class Shape : public Node {
 public:
  Color fill{1, 1, 1, 1};
  std::optional<Gradient> gradient;
  Color stroke{0, 0, 0, 1};
  float strokeWidth = 0;
  bool hasFill = true;
  void setFillColor(float r, float g, float b, float a = 1) { fill = {r, g, b, a}; gradient.reset(); hasFill = true; }
  void setStrokeColor(float r, float g, float b, float a = 1) { stroke = {r, g, b, a}; }
};

class Rect : public Shape {
 public:
  static std::shared_ptr<Rect> create(float x, float y, float w, float h);
  const char* typeName() const override { return "rect"; }
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setWidth(float w) override { w_ = w; }
  void setHeight(float h) override { h_ = h; }
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Rect() = default;
  float w_ = 0, h_ = 0;
};

class RoundedRect : public Rect {
 public:
  static std::shared_ptr<RoundedRect> create(float x, float y, float w, float h, float radius);
  const char* typeName() const override { return "roundedrect"; }
  float radius = 0;
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  RoundedRect() = default;
};

class Circle : public Shape {
 public:
  static std::shared_ptr<Circle> create(float x, float y, float radius);
  const char* typeName() const override { return "circle"; }
  float radius = 0;
  float width() const override { return radius * 2; }
  float height() const override { return radius * 2; }
  void setWidth(float w) override { radius = w / 2; }
  void setHeight(float h) override { radius = h / 2; }
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Circle() = default;
};

// A polyline through points given in its local space; (x, y) is its origin.
class Line : public Node {
 public:
  static std::shared_ptr<Line> create(float x1, float y1, float x2, float y2);
  const char* typeName() const override { return "line"; }
  void append(float px, float py) { pts_.push_back({px, py}); }
  // Replaces every point (a line redrawn each frame).
  void setPoints(std::vector<Vec2> pts) { pts_ = std::move(pts); }
  const std::vector<Vec2>& points() const { return pts_; }
  Color color{1, 1, 1, 1};
  float strokeWidth = 1;
  Bounds contentBounds() const override;
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Line() = default;
  std::vector<Vec2> pts_;
};

enum class TextAlign { Left, Center, Right };

class Text : public Node {
 public:
  static std::shared_ptr<Text> create(const std::string& text, float x, float y,
                                      const std::string& font, float size);
  const char* typeName() const override { return embossed ? "embossedtext" : "text"; }
  std::string textValue() const override { return text_; }
  void setText(const std::string& t);
  const std::string& text() const { return text_; }
  const std::string& font() const { return font_; }
  float fontSize() const { return size_; }
  void setFontSize(float s);
  Color color{1, 1, 1, 1};
  // Embossed (raised relief): a light copy up-left and a dark copy down-right.
  bool embossed = false;
  Color highlight{1, 1, 1, 0.8f};
  Color shadow{0, 0, 0, 0.5f};
  // An outline behind the letters (and their relief): the text drawn in
  // outlineColor all round, `outline` units out. 0: none.
  float outline = 0;
  Color outlineColor{0, 0, 0, 1};
  TextAlign align = TextAlign::Center;
  // Wrap width in content units (0: one line).
  float wrapWidth = 0;
  float width() const override;
  float height() const override;
  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Text() = default;
  void measure() const;
  std::string text_, font_;
  float size_ = 20;
  mutable bool measured_ = false;
  mutable float mw_ = 0, mh_ = 0;
};

// Logical size of an image, read from its built PNG header (no renderer needed).
// Returns {0,0} when the image is missing.
Vec2 imageSize(const std::string& logicalName);

// Sprites that are playing are advanced by the engine every tick.
void registerPlayingSprite(const std::shared_ptr<Sprite>& s);
void advanceSprites(double dtMs);
size_t playingSpriteCount();

}  // namespace eng
