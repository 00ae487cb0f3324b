/*
 * Builds engine nodes that come back already placed, and adds helpers for fades, looping music,
 * reading resources and splitting strings. The text builders all end in the newText overload that
 * takes a font, which picks the font and shifts y for the platform; bold, outlined and shadowed
 * texts stack several such texts and change them together. Rectangles pass through finishShape for
 * their fill, anchor, position and parent. Two function-local statics hold the state that lasts
 * between calls: the default font, and the map of music playbacks, which the music functions look
 * up by key through liveChannel.
 */
#include "games/2048/display_kit.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

#include "engine/anim/tween.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"
#include "engine/platform/engine.h"

namespace cm::dk {

// Returned by reference so that a caller sets the font by assigning to it. Texts already made keep
// theirs, since the value is read when a text is built.
std::optional<std::string>& defaultFont() {
  static std::optional<std::string> font;
  return font;
}

// Platform names are compared exactly, and an unlisted one gets no shift. Only the exact centre
// counts as the middle: on "Win", centerLeft falls among the rest and gets 4, not 2.
float platformYCorrection(const std::string& platform, Anchor a) {
  const bool top = a == topLeft || a == topRight || a == topCenter;
  const bool mid = a == center;
  if (platform == "Win") return top ? 5.f : mid ? 2.f : 4.f;
  if (platform == "Android") return top ? 6.f : mid ? 1.f : 6.f;
  return 0;
}

namespace {

// A default that is set but empty counts as unset, so the engine font is still the last resort.
std::string fontOrDefault(const std::string& font) {
  if (!font.empty()) return font;
  if (defaultFont() && !defaultFont()->empty()) return *defaultFont();
  return kEngineFont;
}

void place(eng::Node& n, float x, float y, Anchor a) {
  n.setAnchor(a.x, a.y);
  n.setPos(x, y);
}

// With a null parent the shape is left outside the display tree, and the caller's pointer has to
// keep it alive until it is inserted.
template <class Shape>
void finishShape(const std::shared_ptr<Shape>& s, eng::Group* parent, float x, float y,
                 const std::optional<eng::Color>& fill, const std::optional<Anchor>& anchor) {
  const eng::Color c = fill.value_or(white);
  s->setFillColor(c.r, c.g, c.b, c.a);
  place(*s, x, y, anchor.value_or(center));
  if (parent) parent->insert(s);
}

}  // namespace

// ------------------------------------------------------------ texts

TextPtr newText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font, float size,
                Anchor anchor, std::optional<eng::Color> fill, float width, float height) {
  (void)height;  // the box the text is laid out in; it wraps to the width alone
  // The shifted y goes to both create and place; passing plain y to place would undo the
  // correction. A topLeft text at y = 50 on "Android" lands at 56.
  const float yy = y + platformYCorrection(eng::device().platform, anchor);
  auto t = eng::Text::create(text, x, yy, fontOrDefault(font), size);
  if (width > 0) {
    t->wrapWidth = width;
    t->align = eng::TextAlign::Left;
  }
  place(*t, x, yy, anchor);
  // Without a fill the text keeps the colour the engine gave it, unlike the shapes, which turn
  // white.
  if (fill) t->color = *fill;
  if (parent) parent->insert(t);
  return t;
}

TextPtr newText(eng::Group* parent, const std::string& text, float x, float y, float size, Anchor anchor,
                std::optional<eng::Color> fill, float width, float height) {
  return newText(parent, text, x, y, std::string(), size, anchor, fill, width, height);
}

void BoldText::text(const std::string& s) {
  // A default-constructed BoldText holds three null pointers, so setting it before it is built
  // does nothing.
  for (auto& c : copies_)
    if (c) c->setText(s);
}

void BoldText::fill(const eng::Color& col) {
  for (auto& c : copies_)
    if (c) c->color = col;
}

const std::string& BoldText::str() const {
  // The function returns a reference, so the empty result needs a string that outlives the call.
  static const std::string none;
  return copies_[2] ? copies_[2]->text() : none;
}

BoldText newTextBold(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                     float size, Anchor anchor, std::optional<eng::Color> fill) {
  // The unshifted copy must stay at index 2: str() and operator bool look there, and the scene
  // names and reads that copy. Braced arguments are evaluated left to right, so it is also
  // inserted last.
  return BoldText({newText(parent, text, x - 0.75f, y, font, size, anchor, fill),
                   newText(parent, text, x + 0.75f, y, font, size, anchor, fill),
                   newText(parent, text, x, y, font, size, anchor, fill)});
}

BoldText newTextBold(eng::Group* parent, const std::string& text, float x, float y, float size, Anchor anchor,
                     std::optional<eng::Color> fill) {
  return newTextBold(parent, text, x, y, std::string(), size, anchor, fill);
}

void OutlinedText::setText(const std::string& s) {
  // The copies are used without a null test, so a vector handed to the constructor must hold no
  // null pointers; an empty one is fine.
  for (auto& c : copies_) c->setText(s);
}

OutlinedText newOLText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                       float size, Anchor anchor, eng::Color fill, eng::Color outline) {
  static constexpr std::pair<float, float> kOffsets[] = {{-1, 0},     {1, 0},      {0, -1},      {0, 1},
                                                         {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  std::vector<TextPtr> copies;
  for (auto [dx, dy] : kOffsets) copies.push_back(newText(parent, text, x + dx, y + dy, font, size, anchor, outline));
  // Added after the outline copies, because copies() promises the text itself as the last element.
  copies.push_back(newText(parent, text, x, y, font, size, anchor, fill));
  return OutlinedText(std::move(copies));
}

void ShadowedText::setText(const std::string& s) {
  if (shadow_) shadow_->setText(s);
  if (text_) text_->setText(s);
}

ShadowedText newSDText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                       float size, Anchor anchor, eng::Color fill, eng::Color shadow, float d) {
  // The shadow is inserted before the text so that it lies beneath it. As y grows downwards, a
  // positive d puts it up and to the right: for (100, 50) and d = 1 it goes to (101, 49).
  auto sh = newText(parent, text, x + d, y - d, font, size, anchor, shadow);
  auto tx = newText(parent, text, x, y, font, size, anchor, fill);
  return ShadowedText(sh, tx);
}

// ------------------------------------------------------------ shapes, images, groups

std::shared_ptr<eng::Rect> newRect(eng::Group* parent, float x, float y, float w, float h,
                                   std::optional<eng::Color> fill, std::optional<Anchor> anchor) {
  // The zeros are placeholders; finishShape sets the real position once the anchor is known.
  auto r = eng::Rect::create(0, 0, w, h);
  finishShape(r, parent, x, y, fill, anchor);
  return r;
}

std::shared_ptr<eng::RoundedRect> newRoundedRect(eng::Group* parent, float x, float y, float w, float h, float radius,
                                                 std::optional<eng::Color> fill, std::optional<Anchor> anchor) {
  auto r = eng::RoundedRect::create(0, 0, w, h, radius);
  finishShape(r, parent, x, y, fill, anchor);
  return r;
}

eng::GroupPtr newGroup(eng::Group* parent) {
  auto g = eng::Group::create();
  if (parent) parent->insert(g);
  return g;
}

std::shared_ptr<eng::Image> newImage(eng::Group* parent, const std::string& name, std::optional<Anchor> anchor, float x,
                                     float y) {
  auto img = eng::Image::create(name);
  place(*img, x, y, anchor.value_or(center));
  if (parent) parent->insert(img);
  return img;
}

std::shared_ptr<eng::Image> newImageRect(eng::Group* parent, const std::string& name, float w, float h,
                                         std::optional<Anchor> anchor, float x, float y) {
  auto img = eng::Image::create(name, w, h);
  place(*img, x, y, anchor.value_or(center));
  if (parent) parent->insert(img);
  return img;
}

void setReferencePoint(eng::Node& node, Anchor a) { node.setAnchor(a.x, a.y); }

void groupClear(eng::Group& group) { group.clear(); }

std::vector<std::shared_ptr<eng::Rect>> drawLetterbox(eng::Group* layer) {
  eng::Engine& e = eng::engine();
  eng::GroupPtr top = e.topLayer();
  if (!layer) layer = top.get();
  const eng::Bounds v = e.visibleContent();
  const float W = eng::Engine::kContentW, H = eng::Engine::kContentH;
  // Each band reaches a little past the screen edge so no seam shows.
  const float pad = 2;
  struct Box {
    float x0, y0, x1, y1;
  };
  // The side bands run the full height, corners included, while the other two stay between 0 and
  // W, so the bands never overlap. With v.xMin = -40 the left band runs from -42 to 0, 42 wide.
  const Box boxes[] = {
      {v.xMin - pad, v.yMin - pad, 0, v.yMax + pad},  // left
      {W, v.yMin - pad, v.xMax + pad, v.yMax + pad},  // right
      {0, v.yMin - pad, W, 0},                        // above
      {0, H, W, v.yMax + pad},                        // below
  };
  std::vector<std::shared_ptr<eng::Rect>> out;
  for (const Box& b : boxes) {
    // A visible edge well inside the content would give a negative size: v.xMin = 10 makes -8,
    // which is clamped to 0. Four rectangles still come back, so their order in the result holds.
    auto r = newRect(layer, b.x0, b.y0, std::max(0.f, b.x1 - b.x0), std::max(0.f, b.y1 - b.y0), black, topLeft);
    out.push_back(r);
  }
  return out;
}

// ------------------------------------------------------------ animation

namespace {
void fade(const eng::NodePtr& node, float from, float to, double ms, std::function<void()> done) {
  // With no node there is nothing to fade, and the completion is not called either.
  if (!node) return;
  node->alpha = from;
  // The callback holds the node weakly, so a pending fade does not keep a removed node alive
  // through it.
  std::weak_ptr<eng::Node> weak = node;
  eng::tweenTo(node, {.time = ms,
                      .props = {{eng::Prop::Alpha, to}},
                      .onComplete =
                          [weak, done = std::move(done)] {
                            if (done && weak.lock()) done();
                          }});
}
}  // namespace

// The fades change alpha and leave isVisible alone: a hidden node must be made visible before
// fadeIn, and after fadeOut it is still visible with alpha 0.
void fadeIn(const eng::NodePtr& node, double ms, std::function<void()> done) { fade(node, 0, 1, ms, std::move(done)); }
void fadeOut(const eng::NodePtr& node, double ms, std::function<void()> done) {
  fade(node, 1, 0, ms, std::move(done));
}

// ------------------------------------------------------------ music

namespace {
// Kept playbacks by key: the channel and the sound, so a later playback on a
// reused channel is never stopped by an old key.
struct Bgm {
  int channel = 0;
  // Holding the sound here keeps it alive, so the completion in playBgm can still compare it with
  // its weak pointer.
  eng::SoundPtr sound;
};
std::map<std::string, Bgm>& bgms() {
  static std::map<std::string, Bgm> m;
  return m;
}
// The channel of a kept playback that is still playing its own sound.
int liveChannel(const std::string& key) {
  auto it = bgms().find(key);
  if (it == bgms().end()) return 0;
  // Looking up a key also tidies the map: an entry whose channel is no longer active is dropped
  // and reported as 0.
  if (!eng::audio().isActive(it->second.channel)) {
    bgms().erase(it);
    return 0;
  }
  return it->second.channel;
}
}  // namespace

int playBgm(const std::string& file, const BgmOptions& options) {
  auto& a = eng::audio();
  // By default every sound stops, effects included, and all kept keys are forgotten; with nonStop
  // only an earlier playback under the same key is stopped.
  if (!options.nonStop) {
    a.stopAll();
    bgms().clear();
  }
  const std::string key = options.key.empty() ? file : options.key;
  if (int ch = liveChannel(key)) a.stop(ch);
  auto s = a.loadStream(file);
  std::weak_ptr<eng::Sound> weak = s;
  const int ch = a.play(s, {.loops = eng::kForever, .onComplete = [key, weak](bool) {
                              auto it = bgms().find(key);
                              // The key may have been given to a newer playback by the time this
                              // runs, so the entry goes only if it still holds the sound this
                              // callback was made for.
                              if (it != bgms().end() && it->second.sound == weak.lock()) bgms().erase(it);
                            }});
  // Channel 0 means nothing started, so no entry is kept for it.
  if (ch) bgms()[key] = {ch, s};
  return ch;
}

void stopBgm(const std::string& key) {
  if (int ch = liveChannel(key)) eng::audio().stop(ch);
  // Erasing again is harmless if the completion has already removed the entry, since erasing an
  // absent key does nothing.
  bgms().erase(key);
}

void pauseBgm(const std::string& key) {
  if (int ch = liveChannel(key)) eng::audio().pause(ch);
}

void resumeBgm(const std::string& key) {
  if (int ch = liveChannel(key)) eng::audio().resume(ch);
}

int bgmChannel(const std::string& key) { return liveChannel(key); }

// ------------------------------------------------------------ files and strings

std::optional<std::string> readFromFile(const std::string& name, size_t maxBytes) {
  // Only names inside the resources: the resolver refuses the rest.
  const std::filesystem::path rel = eng::assetRelativePath(name);
  // A colon is refused separately because on Windows it can introduce a drive or an alternate
  // stream of a file.
  if (rel.empty() || name.find(':') != std::string::npos) return std::nullopt;
  const std::filesystem::path path = eng::assetRoot() / std::filesystem::path(name).lexically_normal();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before any memory is taken. A file of exactly maxBytes passes: with the
  // default that is 1048576 bytes.
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was really read, in case the file shrank after it was measured. An
  // empty file gives an empty string, not nullopt.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::vector<std::string> split(const std::string& s, const std::string& pattern) {
  std::vector<std::string> out;
  std::regex sep;
  try {
    sep = std::regex(pattern);
  } catch (const std::regex_error&) {
    if (!s.empty()) out.push_back(s);
    return out;
  }
  // A pattern such as "x*" would match between characters and cut the text everywhere, so it is
  // tried on an empty string first and the input is returned whole.
  if (std::regex_match(std::string(), sep)) {
    if (!s.empty()) out.push_back(s);
    return out;
  }
  size_t from = 0;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), sep); it != std::sregex_iterator(); ++it) {
    const size_t at = static_cast<size_t>(it->position());
    std::string piece = s.substr(from, at - from);
    // Splitting ",a,,b," at "," drops the empty piece at position 0, then gives "a", an empty
    // piece from the double comma, and "b".
    if (!(piece.empty() && at == 0)) out.push_back(std::move(piece));
    from = at + static_cast<size_t>(it->length());
  }
  // After a separator at the very end, from equals the size and no empty last piece is added.
  if (from < s.size()) out.push_back(s.substr(from));
  return out;
}

}  // namespace cm::dk
