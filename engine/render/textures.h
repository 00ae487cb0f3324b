#pragma once
#include <cstdint>
// Texture caches: pictures from atlas pages (or one texture per picture not in
// any page); text labels and blurred variants in shared pages made at run
// time (a blurred picture's own copy beside its variant, and drawn from there).
// Textures outlive scene views; the least recently used are evicted when the
// memory budget is exceeded.
//
// Atlas pages are built beside the pictures (atlas/GROUP.json and its pages,
// 1x/atlas/... for the 1x density): a picture listed in a map is drawn from
// its page, and the page is kept while any of its pictures is drawn.
//
// Pictures are built in two densities, 2 pixels per content unit (at the
// picture's name) and 1 (the same name under "1x/"). The cache loads the
// smallest density at or above the screen's pixels per content unit, and
// falls back to the 2x file when no 1x one was built. Between the two (a
// 1080-pixel-tall phone draws 1.5 pixels per unit), the 2x atlas pages are
// resampled as they are decoded to the screen's density rounded up to a
// quarter, so no texture holds pixels the screen cannot show.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <future>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/draw.h"

namespace eng {

class Textures {
 public:
  explicit Textures(SDL_Renderer* r) : sdl_(r) {}
  // Made before the renderer (to start decodeAhead), given it once it exists.
  void setRenderer(SDL_Renderer* r) { sdl_ = r; }
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  TexRef image(const std::string& logical);
  // A frame (from 1) of a sheet of frames of frameW x frameH content units.
  // Sheets packed frame by frame keep each frame cut to what it shows:
  //  Cut:   `tex` is the cut box, and `part` its place in the frame (0..1);
  //  Empty: the frame shows nothing;
  //  Whole: the sheet is not packed so (or not with this frame size): draw
  //         the frame from image(logical).
  struct SheetFrame {
    enum Kind { Whole, Empty, Cut } kind = Whole;
    TexRef tex;
    Bounds part{0, 0, 1, 1};
  };
  SheetFrame sheetFrame(const std::string& logical, int frame, float frameW, float frameH);
  TexRef blurred(const std::string& logical, float radiusContent);
  // White text, drawn at twice the point size for crisp scaling.
  TexRef text(const std::string& font, float size, const std::string& utf8, float wrapWidth);

  // Pixels per content unit on the screen: picks the pictures' density.
  void setContentScale(float pixelsPerUnit);
  // Decodes the atlas pages holding these pictures (those of the current
  // density, so the content scale is set first) on worker threads; the first
  // draw of one of their pictures takes the decoded page instead of decoding
  // it then. For the first scene's pictures, decoded while the GL driver
  // loads and the renderer is made. Pages never drawn are freed with the cache.
  // `load` false: the pages are left decoded until one of their pictures is
  // first drawn; uploadAhead does not load them on frames of their own.
  void decodeAhead(const std::vector<std::string>& logical, bool load = true);
  size_t pagesDecodingAhead() const { return ahead_.size(); }  // asked for and not yet loaded
  // Makes a texture of at most one page decoded ahead whose decoding has
  // ended, so that a scene coming in (invisible for the first half of its
  // change) finds its pages loaded, one per frame, before it shows.
  void uploadAhead();
  float density() const { return density_; }
  // The density atlas pages are made at (density() or less, see above).
  float pageDensity() const { return density_ * pageScale_; }

  void setFrame(long frame) { frame_ = frame; }
  void setBudget(size_t bytes) { budget_ = bytes; }
  size_t bytes() const { return bytes_; }
  size_t budget() const { return budget_; }
  size_t count() const { return map_.size(); }
  // What is loaded: each texture's key (atlas pages as "page|" and the
  // page's file), its bytes, and whether releaseUnused passes it over.
  struct Resident {
    std::string key;
    size_t bytes = 0;
    bool kept = false;
  };
  std::vector<Resident> residents() const;
  void evict();
  // Drops every texture not drawn in the current frame: called once a scene
  // change has ended, it releases the pictures of the scenes left behind and
  // keeps those the scenes on screen use.
  // The pages of `held` stay (loaded or being decoded), drawn or not.
  void releaseUnused(const std::vector<std::string>& held = {});
  // The atlas pages drawn in the current frame stay loaded from now on:
  // releaseUnused passes them over (the pages of the scene every other one
  // returns to, which would otherwise load again at each return).
  void keepPagesDrawn();
  void clear();
  // The stated budgets (1x and 2x pictures; between the two the 2x budget
  // by the pixels kept, 72 MB at 1.5x): the least recently used textures
  // beyond them are evicted.
  static constexpr size_t kBudget1x = size_t(48) << 20, kBudget2x = size_t(128) << 20;

 private:
  struct Entry {
    TexRef ref;
    size_t bytes = 0;
    long lastUsed = 0;
    bool kept = false;  // passed over by releaseUnused
    int textPage = -1;  // a label in a text page (the page owns the texture)
    SDL_Rect slot{0, 0, 0, 0};  // its place there
  };
  // Text labels share pages filled as they are made: a row of shelves, each
  // label with its edge repeated around it, and a white block; a label gone
  // leaves its place to one of about its size. A page goes when its last
  // label goes. Blurred variants and their pictures fill pages of their own
  // the same way.
  static constexpr int kTextPageSide = 1024, kMaxTextPages = 3;  // pages of each kind
  struct TextPage {
    SDL_Texture* tex = nullptr;
    struct Shelf {
      int y, h, x;
    };
    std::vector<Shelf> shelves;
    int side = kTextPageSide;
    bool pictures = false;  // holds blurred variants and their pictures, not labels
    std::vector<SDL_Rect> holes;  // places of labels gone
    int bottom = 0;  // where the next shelf starts
    int labels = 0;
  };

  // Where placeTogether put a surface: its picture, its page, and the place
  // it took there (given back as a hole when it goes).
  struct Placement {
    TexRef ref;
    int page = -1;
    SDL_Rect slot{0, 0, 0, 0};
  };
  // Surfaces (labels; a blurred variant and its picture) placed together in
  // one text page, each at most maxHeight pixels tall: all of them, or false
  // when no page has room for all (they then get textures of their own).
  // `pictures`: blurred variants and their copies, kept apart from labels.
  bool placeTogether(const std::vector<SDL_Surface*>& srcs, int maxHeight, float density, bool pictures,
                     std::vector<Placement>& out);
  // An entry for what placeTogether placed.
  TexRef keepPlaced(const std::string& key, const Placement& p);
  // Pictures with a blurred variant keep a copy beside it under this prefix.
  static constexpr const char* kCopyKey = "copy|";
  bool hasCopies_ = false;
  // Destroys an entry's texture, or gives its place in its text page back.
  void drop(Entry& e);
  // A picture's place in an atlas page.
  struct Placed {
    std::string page;  // the page's file, relative to the asset root
    SDL_Rect rect;     // in the page's pixels
    bool opaque = false;
    SDL_Rect visible{0, 0, -1, -1};  // the box of its pixels with any alpha (w < 0: not given)
    int trimX = 0, trimY = 0;  // a sheet's frame: where its cut box lies in the frame
  };
  // A sheet packed frame by frame: its frame size in pixels, its frames.
  struct SheetInfo {
    int frameW = 0, frameH = 0, frames = 0;
  };
  std::unordered_map<std::string, SheetInfo> sheets_;  // by the sheet's relative path
  struct PageInfo {
    int w = 0, h = 0;
    SDL_Rect white{0, 0, 0, 0};
    bool broken = false;  // could not be loaded: its pictures load alone
  };
  // Reads the atlas maps of the current density (once per density).
  void loadAtlasMaps();
  // The picture from its page; an empty ref when the page cannot be loaded.
  TexRef fromPage(const Placed& p);
  // The page's entry, loaded first if need be (null when it cannot be).
  Entry* loadPage(const std::string& page);
  // `scan`: find whether the picture is opaque and the box of its visible
  // pixels (not for atlas pages, whose pictures each have theirs in the map).
  TexRef put(const std::string& key, SDL_Surface* s, float density, bool scan = true);
  // Pages being decoded ahead, by their file relative to the asset root.
  std::map<std::string, std::future<SDL_Surface*>> ahead_;
  std::set<std::string> loadOnDraw_;  // those of them left for their first draw
  bool imgReady_ = false;  // the PNG decoder is set up
  SDL_Surface* takeAhead(const std::string& page);
  // Frees the pages being decoded ahead, but for those in `keep`.
  void dropAhead(const std::set<std::string>& keep = {});
  // Where a picture lies in the atlas pages (the maps loaded first), or null.
  const Placed* placedAt(const std::string& logical);
  // The picture at the chosen density (density set to what was loaded).
  SDL_Surface* loadPicture(const std::string& logical, float& density);
  TexRef lookup(const std::string& key);
  SDL_Renderer* sdl_;
  std::unordered_map<std::string, Entry> map_;
  size_t bytes_ = 0;
  size_t budget_ = kBudget2x;
  long frame_ = 0;
  float density_ = 2;
  float pageScale_ = 1;  // the 2x pages' size on the screen's density, 0.5..1
  bool mapsLoaded_ = false;
  std::unordered_map<std::string, Placed> placed_;  // by the picture's relative path
  std::unordered_map<std::string, PageInfo> pages_;
  std::vector<TextPage> textPages_;
};

// Fonts are shared by measuring (no renderer needed) and drawing.
TTF_Font* font(const std::string& logical, int pixelSize);
// Pixel size of text rendered with font(logical, pixelSize).
void measureText(const std::string& logical, int pixelSize, const std::string& utf8, float wrapWidthPx,
                 int* w, int* h);
// Pictures wider or taller than this (in pixels) are refused like a missing one.
constexpr uint32_t kMaxImageSide = 4096;

// In-place separable Gaussian-like blur (three box passes) of an RGBA32 surface.
void blurSurface(SDL_Surface* s, float radiusPx);

}  // namespace eng
