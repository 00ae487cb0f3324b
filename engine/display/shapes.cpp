/*
 * Builds the drawable leaf nodes, works out the bounds of lines and runs sprite animation. Sprites
 * animate through one shared list of weak references: play() registers a sprite, and
 * advanceSprites() steps the listed sprites that are still playing and not removed, then drops the
 * others. Within a sprite, advance() turns elapsed time into a position in the current sequence,
 * and sheetFrame() turns that position into a frame of the sheet.
 */
#include "engine/display/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/owner.h"

namespace eng {

Vec2 imageSize(const std::string& logical) {
  const PictureSize s = pictureSize(logical);
  return {s.w, s.h};
}

// ---- Image ----

std::shared_ptr<Image> Image::create(const std::string& logicalName) {
  auto img = std::shared_ptr<Image>(new Image());
  img->asset_ = logicalName;
  Vec2 s = imageSize(logicalName);
  img->w_ = s.x;
  img->h_ = s.y;
  return img;
}

std::shared_ptr<Image> Image::create(const std::string& logicalName, float w, float h) {
  auto img = std::shared_ptr<Image>(new Image());
  img->asset_ = logicalName;
  img->w_ = w;
  img->h_ = h;
  return img;
}

// ---- Sprite ----

std::shared_ptr<Sprite> Sprite::create(const SheetSpec& sheet, std::vector<Sequence> seqs) {
  auto s = std::shared_ptr<Sprite>(new Sprite());
  s->sheet_ = sheet;
  // The other methods index seqs_ without a check, so it must hold at least one sequence. This one
  // runs over the whole sheet.
  if (seqs.empty()) {
    Sequence all;
    all.name = "default";
    all.start = 1;
    all.count = sheet.numFrames;
    seqs.push_back(all);
  }
  s->seqs_ = std::move(seqs);
  return s;
}

int Sprite::seqLength() const {
  const Sequence& q = seqs_[seq_];
  // A frame list wins over start and count. The length is at least 1, as advance() divides by it.
  return q.frames.empty() ? std::max(1, q.count) : static_cast<int>(q.frames.size());
}

int Sprite::sheetFrame() const {
  const Sequence& q = seqs_[seq_];
  // With start 5, position 2 shows sheet frame 7; with the list {3, 1, 2} it shows frame 2.
  int f = q.frames.empty() ? q.start + frameInSeq_ : q.frames[frameInSeq_];
  return std::clamp(f, 1, std::max(1, sheet_.numFrames));
}

void Sprite::play() {
  playing_ = true;
  // Needs a shared_ptr owner, which create() provides. Playback goes on from the current frame.
  registerPlayingSprite(std::static_pointer_cast<Sprite>(shared_from_this()));
}
void Sprite::pause() { playing_ = false; }

// Also stops playback, so play() has to come after it. An unknown name changes nothing.
void Sprite::setSequence(const std::string& n) {
  for (size_t i = 0; i < seqs_.size(); ++i)
    if (seqs_[i].name == n) {
      seq_ = i;
      frameInSeq_ = 0;
      loopsDone_ = 0;
      elapsed_ = 0;
      backward_ = false;
      playing_ = false;
      return;
    }
}

void Sprite::setFrame(int f) {
  frameInSeq_ = std::clamp(f - 1, 0, seqLength() - 1);
  elapsed_ = 0;
}

void Sprite::advance(double dtMs) {
  if (!playing_) return;
  const Sequence& q = seqs_[seq_];
  int n = seqLength();
  double perFrame = std::max(1.0, static_cast<double>(q.timeMs)) / n;
  elapsed_ += dtMs * timeScale;
  // One call may take several steps, and the rest of the time carries over. Four frames in 1000 ms
  // last 250 ms each, so 600 ms makes two steps and leaves 100 ms. A callback that pauses the
  // sprite ends the loop.
  while (elapsed_ >= perFrame && playing_) {
    elapsed_ -= perFrame;
    int next = frameInSeq_ + (backward_ ? -1 : 1);
    bool wrapped = false;
    if (q.direction == Sequence::Bounce) {
      // The end frames are not shown twice in a row: four frames run 0 1 2 3 2 1 0 1. A pass
      // counts as done on turning at the start, not at the far end.
      if (next >= n) { backward_ = true; next = std::max(0, n - 2); }
      else if (next < 0) { backward_ = false; next = std::min(1, n - 1); wrapped = true; }
    } else if (next >= n) {
      next = 0;
      wrapped = true;
    }
    if (wrapped) {
      ++loopsDone_;
      if (q.loopCount > 0 && loopsDone_ >= q.loopCount) {
        // Returns before frameInSeq_ changes, so the last frame stays on show.
        playing_ = false;
        if (onSprite) onSprite("ended");
        return;
      }
      if (onSprite) onSprite("loop");
    }
    frameInSeq_ = next;
  }
}

// ---- Shapes ----

std::shared_ptr<Rect> Rect::create(float x, float y, float w, float h) {
  auto r = std::shared_ptr<Rect>(new Rect());
  r->x = x;
  r->y = y;
  r->w_ = w;
  r->h_ = h;
  return r;
}

std::shared_ptr<RoundedRect> RoundedRect::create(float x, float y, float w, float h, float radius) {
  auto r = std::shared_ptr<RoundedRect>(new RoundedRect());
  r->x = x;
  r->y = y;
  r->w_ = w;
  r->h_ = h;
  r->radius = radius;
  return r;
}

std::shared_ptr<Circle> Circle::create(float x, float y, float radius) {
  auto c = std::shared_ptr<Circle>(new Circle());
  c->x = x;
  c->y = y;
  c->radius = radius;
  return c;
}

// ---- Line ----

std::shared_ptr<Line> Line::create(float x1, float y1, float x2, float y2) {
  auto l = std::shared_ptr<Line>(new Line());
  l->x = x1;
  l->y = y1;
  // Points are relative to the first one: a line from (10, 20) to (40, 60) stores (0, 0) and (30,
  // 40).
  l->pts_ = {{0, 0}, {x2 - x1, y2 - y1}};
  return l;
}

Bounds Line::contentBounds() const {
  Affine m = contentTransform();
  // Starts inverted, so a line without points gives an empty box, which a group's bounds skip.
  Bounds r{1, 1, 0, 0};
  for (auto& p : pts_) {
    Vec2 q = m.apply(p.x, p.y);
    if (r.empty()) r = {q.x, q.y, q.x, q.y};
    r.xMin = std::min(r.xMin, q.x);
    r.yMin = std::min(r.yMin, q.y);
    r.xMax = std::max(r.xMax, q.x);
    r.yMax = std::max(r.yMax, q.y);
  }
  return r;
}

// ---- Text ----

std::shared_ptr<Text> Text::create(const std::string& text, float x, float y, const std::string& font, float size) {
  auto t = std::shared_ptr<Text>(new Text());
  t->text_ = text;
  t->x = x;
  t->y = y;
  t->font_ = font;
  t->size_ = size;
  return t;
}

void Text::setText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  measured_ = false;
}

void Text::setFontSize(float s) {
  if (s == size_) return;
  size_ = s;
  measured_ = false;
}

float Text::width() const {
  measure();
  return mw_;
}
float Text::height() const {
  measure();
  return mh_;
}

}  // namespace eng

namespace eng {
namespace {
std::vector<std::weak_ptr<Sprite>>& playingSprites() {
  static std::vector<std::weak_ptr<Sprite>> v;
  return v;
}
}  // namespace

void registerPlayingSprite(const std::shared_ptr<Sprite>& s) {
  auto& v = playingSprites();
  // A second entry would advance the sprite twice per tick.
  for (auto& w : v)
    if (w.lock() == s) return;
  v.push_back(s);
}

void advanceSprites(double dtMs) {
  auto& v = playingSprites();
  // Index loop: a sprite callback may start another sprite (push_back).
  for (size_t i = 0; i < v.size(); ++i) {
    auto s = v[i].lock();
    if (!s || s->removed() || !s->isPlaying()) continue;
    OwnerScope scope(s->findOwnerTag());
    s->advance(dtMs);
  }
  // Erasing waits until the loop is over, so the indexes hold while callbacks run. A dropped
  // sprite needs play() to be listed again.
  std::erase_if(v, [](const std::weak_ptr<Sprite>& w) {
    auto s = w.lock();
    return !s || s->removed() || !s->isPlaying();
  });
}

size_t playingSpriteCount() { return playingSprites().size(); }
}  // namespace eng
