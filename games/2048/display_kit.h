#pragma once
// Display helpers that make a display object in one call, with its parent,
// position, anchor and fill given as arguments, plus a few text, audio and
// string utilities. The 2048 game builds its whole screen with them; they
// serve no other game, so they live in its folder.
//
// Everything is a function over the engine's nodes; the only settings are the
// optional default font and the music playbacks kept by key.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/shapes.h"

namespace cm::dk {

// ------------------------------------------------------------ constants

struct Anchor {
  float x = 0.5f, y = 0.5f;
  bool operator==(const Anchor&) const = default;
};
inline constexpr Anchor topLeft{0, 0}, topCenter{0.5f, 0}, topRight{1, 0};
inline constexpr Anchor centerLeft{0, 0.5f}, center{0.5f, 0.5f}, centerRight{1, 0.5f};
inline constexpr Anchor bottomLeft{0, 1}, bottomCenter{0.5f, 1}, bottomRight{1, 1};

inline constexpr eng::Color white{1, 1, 1, 1}, hwhite{1, 1, 1, 0.5f};
inline constexpr eng::Color black{0, 0, 0, 1}, hblack{0, 0, 0, 0.5f};

// A colour from red, green and blue in 0..255.
inline eng::Color rgb255(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }

// The font that texts take when none is given: the one set here, else the
// engine's own text font. The app sets none.
std::optional<std::string>& defaultFont();
inline constexpr const char* kEngineFont = "fredoka";
inline constexpr float kDefaultTextSize = 20;

// What newText adds to y on the platform the device reports ("Win",
// "Android"), by the kind of anchor: top anchors, the centre, the rest.
float platformYCorrection(const std::string& platform, Anchor anchor);

// ------------------------------------------------------------ texts

using TextPtr = std::shared_ptr<eng::Text>;

// A text in `parent`, its anchor point at (x, y + the platform correction).
// The font may be left out (or given empty): then the size comes fifth. With
// a width the text wraps to it; the height is the box the caller lays it out
// in and does not cut the text.
TextPtr newText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                float size = kDefaultTextSize, Anchor anchor = topLeft, std::optional<eng::Color> fill = {},
                float width = 0, float height = 0);
TextPtr newText(eng::Group* parent, const std::string& text, float x, float y, float size = kDefaultTextSize,
                Anchor anchor = topLeft, std::optional<eng::Color> fill = {}, float width = 0, float height = 0);

// Bold text: three copies at x - 0.75, x + 0.75 and x, set together.
class BoldText {
 public:
  BoldText() = default;
  explicit BoldText(std::array<TextPtr, 3> copies) : copies_(std::move(copies)) {}
  void text(const std::string& s);
  void fill(const eng::Color& c);
  const std::string& str() const;
  const std::array<TextPtr, 3>& copies() const { return copies_; }
  explicit operator bool() const { return copies_[2] != nullptr; }

 private:
  std::array<TextPtr, 3> copies_{};
};
BoldText newTextBold(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                     float size = kDefaultTextSize, Anchor anchor = topLeft, std::optional<eng::Color> fill = {});
BoldText newTextBold(eng::Group* parent, const std::string& text, float x, float y, float size = kDefaultTextSize,
                     Anchor anchor = topLeft, std::optional<eng::Color> fill = {});

// Outlined text: eight copies in the outline colour around the text, at ±1
// on one axis and ±0.5 on both, and the text itself on top in its fill.
class OutlinedText {
 public:
  OutlinedText() = default;
  explicit OutlinedText(std::vector<TextPtr> copies) : copies_(std::move(copies)) {}
  void setText(const std::string& s);
  const std::vector<TextPtr>& copies() const { return copies_; }  // the text itself last

 private:
  std::vector<TextPtr> copies_;
};
OutlinedText newOLText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                       float size, Anchor anchor, eng::Color fill, eng::Color outline);

// Shadowed text: a copy in the shadow colour at (+d, -d) under the text.
class ShadowedText {
 public:
  ShadowedText() = default;
  ShadowedText(TextPtr shadow, TextPtr text) : shadow_(std::move(shadow)), text_(std::move(text)) {}
  void setText(const std::string& s);
  const TextPtr& shadow() const { return shadow_; }
  const TextPtr& text() const { return text_; }

 private:
  TextPtr shadow_, text_;
};
ShadowedText newSDText(eng::Group* parent, const std::string& text, float x, float y, const std::string& font,
                       float size, Anchor anchor, eng::Color fill, eng::Color shadow, float d = 1);

// ------------------------------------------------------------ shapes, images, groups

// A rectangle centred on (x, y), or with the anchor given, its anchor point
// at (x, y). In the parent when one is given; filled white unless told.
std::shared_ptr<eng::Rect> newRect(eng::Group* parent, float x, float y, float w, float h,
                                   std::optional<eng::Color> fill = {}, std::optional<Anchor> anchor = {});
std::shared_ptr<eng::RoundedRect> newRoundedRect(eng::Group* parent, float x, float y, float w, float h, float radius,
                                                 std::optional<eng::Color> fill = {},
                                                 std::optional<Anchor> anchor = {});
// A new group, inserted into the parent when one is given.
eng::GroupPtr newGroup(eng::Group* parent = nullptr);

// An image at its natural size, or stretched to w × h.
std::shared_ptr<eng::Image> newImage(eng::Group* parent, const std::string& name, std::optional<Anchor> anchor = {},
                                     float x = 0, float y = 0);
std::shared_ptr<eng::Image> newImageRect(eng::Group* parent, const std::string& name, float w, float h,
                                         std::optional<Anchor> anchor = {}, float x = 0, float y = 0);

void setReferencePoint(eng::Node& node, Anchor anchor);
template <class N>
std::shared_ptr<N> scale(std::shared_ptr<N> node, float factor) {
  if (node) node->setScale(factor);
  return node;
}
// a when the condition holds, else b.
template <class A, class B>
auto t(bool condition, A&& a, B&& b) {
  return condition ? std::forward<A>(a) : std::forward<B>(b);
}

// Removes every child of the group.
void groupClear(eng::Group& group);

// Four black rectangles over the screen outside the content area, in `layer`
// (the stage's top layer when none is given), so no group above covers them.
// Returns them (left, right, top, bottom).
std::vector<std::shared_ptr<eng::Rect>> drawLetterbox(eng::Group* layer = nullptr);

// ------------------------------------------------------------ animation

// Alpha to 0 and up to 1 over ms (fadeIn), or to 1 and down to 0 (fadeOut);
// then the completion, if the node is still there.
void fadeIn(const eng::NodePtr& node, double ms, std::function<void()> done = {});
void fadeOut(const eng::NodePtr& node, double ms, std::function<void()> done = {});

// ------------------------------------------------------------ music

struct BgmOptions {
  bool nonStop = false;  // keep what is playing (otherwise all audio stops first)
  std::string key;       // the name to stop, pause or resume it by (the file name when empty)
};
// Streams the file and plays it looping for ever; returns its channel (0 if none).
int playBgm(const std::string& file, const BgmOptions& options = {});
void stopBgm(const std::string& key);
void pauseBgm(const std::string& key);
void resumeBgm(const std::string& key);
// The channel of a kept playback, or 0.
int bgmChannel(const std::string& key);

// ------------------------------------------------------------ files and strings

// A whole file of the app's resources, by its logical name. Nothing for a
// name that could leave the resources (absolute, "..", a backslash), a file
// that is missing or unreadable, or one larger than maxBytes.
std::optional<std::string> readFromFile(const std::string& name, size_t maxBytes = 1 << 20);

// Splits at each match of the separator pattern (a regular expression). An
// empty piece at the very start is dropped, empty pieces further on stay,
// and the rest after the last separator is kept when not empty. A pattern
// that matches the empty string, or is not a valid expression, splits nothing.
std::vector<std::string> split(const std::string& s, const std::string& pattern);

}  // namespace cm::dk
