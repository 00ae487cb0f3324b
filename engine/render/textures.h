#pragma once
#include <cstdint>
// Texture caches: one texture per image, per blurred variant and per
// (font, size, text). Textures outlive scene views; the least recently used
// are evicted when the memory budget is exceeded.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <string>
#include <unordered_map>

#include "engine/render/draw.h"

namespace eng {

class Textures {
 public:
  explicit Textures(SDL_Renderer* r) : sdl_(r) {}
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  TexRef image(const std::string& logical);
  TexRef blurred(const std::string& logical, float radiusContent);
  // White text, drawn at twice the point size for crisp scaling.
  TexRef text(const std::string& font, float size, const std::string& utf8, float wrapWidth);

  void setFrame(long frame) { frame_ = frame; }
  void setBudget(size_t bytes) { budget_ = bytes; }
  size_t bytes() const { return bytes_; }
  size_t count() const { return map_.size(); }
  void evict();
  void clear();

 private:
  struct Entry {
    TexRef ref;
    size_t bytes = 0;
    long lastUsed = 0;
  };
  TexRef put(const std::string& key, SDL_Surface* s);
  TexRef lookup(const std::string& key);
  SDL_Renderer* sdl_;
  std::unordered_map<std::string, Entry> map_;
  size_t bytes_ = 0;
  size_t budget_ = 192u << 20;
  long frame_ = 0;
};

// Fonts are shared by measuring (no renderer needed) and drawing.
TTF_Font* font(const std::string& logical, int pixelSize);
// Pixel size of text rendered with font(logical, pixelSize).
void measureText(const std::string& logical, int pixelSize, const std::string& utf8, float wrapWidthPx,
                 int* w, int* h);
// Number of pixels per content unit that built images and text textures use.
constexpr float kDensity = 2.f;
// Pictures wider or taller than this (in pixels) are refused like a missing one.
constexpr uint32_t kMaxImageSide = 4096;

// In-place separable Gaussian-like blur (three box passes) of an RGBA32 surface.
void blurSurface(SDL_Surface* s, float radiusPx);

}  // namespace eng
