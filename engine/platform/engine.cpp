#include "engine/platform/engine.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/anim/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/owner.h"
#include "engine/display/shapes.h"
#include "engine/render/draw_nodes.h"
#include "engine/render/textures.h"
#include "engine/skeleton/skeleton.h"
#include "engine/ui/button.h"

namespace eng {

Engine& engine() {
  static Engine e;
  return e;
}

// The pictures of the Image nodes in a tree (not blurred ones: those are made
// from their own files).
static std::vector<std::string> picturesIn(const Group& g) {
  std::vector<std::string> out;
  std::function<void(const Node&)> walk = [&](const Node& n) {
    if (const auto* img = dynamic_cast<const Image*>(&n); img && img->blur <= 0) out.push_back(img->assetName());
    if (const auto* sub = dynamic_cast<const Group*>(&n))
      for (const auto& c : sub->children()) walk(*c);
  };
  walk(g);
  return out;
}

bool Engine::init(const EngineConfig& cfg) {
  cfg_ = cfg;
#if defined(__GLIBC__)
  // Decoded pictures and atlas pages are large and short-lived. glibc raises its
  // mmap threshold each time such a block is freed, after which the next ones
  // come from the heap and its pages stay with the process (peak memory about
  // 100 MB higher over a play through every scene). A fixed threshold keeps
  // every block over 1 MB in its own mapping, given back when it is freed.
  static const bool fixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
  (void)fixedMmapThreshold;
#endif
  device().headless = cfg.headless || cfg.noRenderer;
#if !defined(__EMSCRIPTEN__)
  // In the page the canvas is the only video driver, headless or not.
  if (cfg.headless || cfg.noRenderer) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
#endif
  // The cache comes before the renderer so that the first scene's pages are
  // decoded while the driver loads; the content scale is the configured
  // screen's until the renderer gives its own size.
  computeLetterbox();
  textures_ = std::make_unique<Textures>(nullptr);
#if defined(__EMSCRIPTEN__)
  // A live page is sized in CSS pixels and drawn at device pixels: its
  // pictures' density follows the device pixels from the first page decoded,
  // so a phone fetches no picture, nor map, of the density it does not draw.
  textures_->setContentScale(cfg.headless ? scale_ : scale_ * static_cast<float>(emscripten_get_device_pixel_ratio()));
#else
  textures_->setContentScale(scale_);
#endif
  if (!cfg.noRenderer && !cfg.decodeAhead.empty()) textures_->decodeAhead(cfg.decodeAhead);
  if (!cfg.noRenderer) {
    // No timer subsystem: the engine keeps its own clock, and SDL's timer thread
    // would only be one more thread alive when the process exits.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log("SDL_Init failed: ", SDL_GetError());
      return false;
    }
    // Keep the GL driver loaded for the whole process: it is costly to reload
    // when a window is made again, and leak checkers can then name its frames.
    static bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
#if defined(__EMSCRIPTEN__)
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
#else
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (!makeWindow()) return false;
    IMG_Init(IMG_INIT_PNG);
  }
  TTF_Init();
  computeLetterbox();
  textures_->setRenderer(sdl_);
  textures_->setContentScale(scale_);
  // A scene's pages start decoding when its view is made: a scene change
  // shows the new view only once the old one has faded, and by then they are
  // loaded (Textures::uploadAhead, a page a frame).
  if (sdl_)
    manager_.onViewBuilt = [this](Scene& s) {
      std::vector<std::string> pictures = picturesIn(*s.view());
      pictures.insert(pictures.end(), s.picturesHeld.begin(), s.picturesHeld.end());
      textures_->decodeAhead(pictures);
      textures_->decodeAhead(s.picturesDecoded, false);
    };
  else
    manager_.onViewBuilt = nullptr;
  // A figure's pictures start decoding when the figure is made.
  Skeleton::decodeAhead = [this](const std::vector<std::string>& pictures) {
    if (sdl_ && textures_) textures_->decodeAhead(pictures);
  };
  targets_ = std::make_unique<TargetPool>();
  audio().init(cfg.headless || cfg.noRenderer);
  // A new start runs unpaused, and the simulated sound ends count from the new
  // clock's zero, whatever an earlier run in this process left behind.
  paused_ = false;
  audio().resumeAll();
  audio().update(0);
  computeLetterbox();
  root_ = Group::create();
  root_->name = "stage";
  backdrop_ = root_->add(Group::create());
  scenes_ = root_->add(Group::create());
  overlays_ = root_->add(Group::create());
  top_ = root_->add(Group::create());
  backdrop_->name = "backdrop";
  scenes_->name = "scenes";
  overlays_->name = "overlays";
  top_->name = "top";
  manager_.attach(scenes_, overlays_, kContentW, kContentH);
  sizeChanged_ = false;
  Bounds v = visibleContent();
  manager_.left = v.xMin;
  manager_.right = v.xMax;
  manager_.top = v.yMin;
  manager_.bottom = v.yMax;
  manager_.onBlock = [this](bool b) { touch_.blocked = b; };
  manager_.drawing = sdl_ != nullptr;
  setControlDispatcher(&touch_);
  now_ = acc_ = 0;
  ticks_ = 0;
  initialized_ = true;
  return true;
}

// The window (resizable, unless headless) and its renderer at the configured
// size; the configured size becomes the renderer's output size.
bool Engine::makeWindow() {
#if defined(__EMSCRIPTEN__)
  // WebGL. A scripted run draws at exactly the size it is given, as the
  // native driver does; a live page follows the window at device pixels.
  Uint32 flags = cfg_.headless ? 0 : (SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
#else
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (cfg_.headless ? 0 : SDL_WINDOW_RESIZABLE);
#endif
  window_ = SDL_CreateWindow(cfg_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg_.screenW,
                             cfg_.screenH, flags);
  if (!window_) {
    log("window failed: ", SDL_GetError());
    return false;
  }
  Uint32 rf = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (cfg_.vsync && !cfg_.headless) rf |= SDL_RENDERER_PRESENTVSYNC;
  sdl_ = SDL_CreateRenderer(window_, -1, rf);
  if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!sdl_) {
    log("renderer failed: ", SDL_GetError());
    return false;
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  if (ow > 0) cfg_.screenW = ow, cfg_.screenH = oh;
  return true;
}

void Engine::resize(int w, int h) {
  if (!initialized_ || w <= 0 || h <= 0) return;
  if (window_ && !cfg_.headless) {
    SDL_SetWindowSize(window_, w, h);  // its size event lays the screen out
    return;
  }
  if (w == cfg_.screenW && h == cfg_.screenH) return;
  cfg_.screenW = w;
  cfg_.screenH = h;
  if (sdl_) {
    // Every texture belongs to the renderer that goes.
    textures_->clear();
    targets_->clear();
    SDL_DestroyRenderer(sdl_);
    SDL_DestroyWindow(window_);
    sdl_ = nullptr;
    window_ = nullptr;
    if (!makeWindow()) {
      // Nothing can be drawn any more; the logic runs on.
      if (window_) SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    textures_->setRenderer(sdl_);
  }
  screenChanged();
}

void Engine::screenChanged() {
  computeLetterbox();
  textures_->setContentScale(scale_);
  targets_->clear();  // they are screen-sized
  Bounds v = visibleContent();
  manager_.left = v.xMin;
  manager_.right = v.xMax;
  manager_.top = v.yMin;
  manager_.bottom = v.yMax;
  log("screen ", cfg_.screenW, "x", cfg_.screenH);
  if (onScreenChanged) onScreenChanged();
}

void Engine::shutdown() {
  if (!initialized_) return;
  onScreenChanged = nullptr;
  manager_.reset();
  resetScheduler();
  audio().shutdown();
  root_.reset();
  backdrop_.reset();
  scenes_.reset();
  overlays_.reset();
  top_.reset();
  textures_.reset();
  targets_.reset();
  residentFor_.clear();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  sdl_ = nullptr;
  window_ = nullptr;
  setControlDispatcher(nullptr);
  Skeleton::decodeAhead = nullptr;
  initialized_ = false;
}

void Engine::computeLetterbox() {
  float w = static_cast<float>(cfg_.screenW), h = static_cast<float>(cfg_.screenH);
  scale_ = std::min(w / kContentW, h / kContentH);
  offX_ = (w - kContentW * scale_) / 2;
  offY_ = (h - kContentH * scale_) / 2;
}

Bounds Engine::visibleContent() const {
  Vec2 a = screenToContent(0, 0), b = screenToContent(static_cast<float>(cfg_.screenW), static_cast<float>(cfg_.screenH));
  return {a.x, a.y, b.x, b.y};
}

void Engine::setPaused(bool p) {
  if (p == paused_) return;
  paused_ = p;
  if (p) audio().pauseAll();
  else audio().resumeAll();
  log(p ? "paused" : "resumed");
}

void Engine::tick() {
  auto t0 = std::chrono::steady_clock::now();
  ++ticks_;
  now_ = ticks_ * kTickMs;
  audio().update(now_);
  advanceSprites(kTickMs);
  eng::tick(now_);
  lastTickMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Engine::advance(double ms) {
  if (paused_) return;
  acc_ += ms;
  // Round so that "wait 1000" runs exactly 60 ticks.
  while (acc_ >= kTickMs - 1e-6) {
    acc_ -= kTickMs;
    tick();
  }
}

bool Engine::touch(TouchPhase phase, float x, float y, int id) {
  TouchEvent ev;
  ev.phase = phase;
  ev.x = x;
  ev.y = y;
  ev.id = id;
  return touch_.dispatch(*root_, ev);
}

bool Engine::key(const std::string& name, const std::string& phase) {
  KeyEvent ev{name, phase};
  auto hs = keyHandlers_;
  for (auto& h : hs)
    if (h(ev)) return true;
  return false;
}

void Engine::render(bool present) {
  const std::vector<const void*> freezes = manager_.takeFreezesStarted();
  manager_.drawing = sdl_ != nullptr;
  if (!sdl_) return;
  for (const void* k : freezes) targets_->freezeStarts(k);
  auto t0 = std::chrono::steady_clock::now();
  textures_->setFrame(++frame_);
  textures_->uploadAhead();
  SDL_SetRenderTarget(sdl_, nullptr);
  manager_.prepareFrame();
  DrawContext ctx(sdl_, textures_.get(), targets_.get());
  Affine m;
  m.a = m.d = scale_;
  m.tx = offX_;
  m.ty = offY_;
  ctx.setContentToPixels(m);
  // What lies under an opaque picture covering the screen (the clear, the
  // backdrop, earlier layers) is never seen: it is not drawn. Below the veils
  // of an overlay at rest, the screen is drawn from a picture taken through
  // the last veil on its first frame, itself drawn on the picture through the
  // veil before it when that one is kept.
  // Every kept picture is marked in use; the last one is drawn from.
  const auto& veils = manager_.veils();
  const SceneManager::Veil* from = nullptr;
  SDL_Texture* fromPicture = nullptr;
  for (const auto& v : veils)
    if (SDL_Texture* t = ctx.keptThrough(v.id)) {
      from = &v;
      fromPicture = t;
    }
  bool cleared = false;
  if (from && from == &veils.back()) {
    hideBelow(ctx, *from->node);
    ctx.layThrough(*from->node, fromPicture);
  } else if (from && ctx.beginThrough(*veils.back().node, veils.back().id, fromPicture, false)) {
    hideBelow(ctx, *from->node);
    ctx.resumeAt = from->node;
  } else {
    Node* veil = veils.empty() ? nullptr : veils.back().node;
    bool coverAboveVeil = false;
    cleared = !findOccluder(ctx, *root_, veil, &coverAboveVeil);
    if (veil && !coverAboveVeil && ctx.beginThrough(*veil, veils.back().id, nullptr, cleared)) cleared = false;
  }
  if (cleared) {
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
  }
  root_->draw(ctx, Affine{}, 1.f);
  ctx.finishThrough();  // a veil the drawing did not reach (none at all: nothing)
  ctx.flush();
  targets_->sweepSnapshots();
  // Once a scene change has ended, the pictures of the scenes left behind go;
  // the ones this frame drew stay.
  if (!manager_.transitioning()) {
    if (manager_.current() && manager_.current()->keepsPictures && !manager_.overlay()) textures_->keepPagesDrawn();
    std::string onScreen = manager_.currentName() + "|" + manager_.overlayName();
    if (onScreen != residentFor_) {
      std::vector<std::string> held;
      for (const Scene* s : {manager_.current(), manager_.overlay()})
        if (s) {
          held.insert(held.end(), s->picturesHeld.begin(), s->picturesHeld.end());
          held.insert(held.end(), s->picturesDecoded.begin(), s->picturesDecoded.end());
        }
      textures_->releaseUnused(held);
      residentFor_ = onScreen;
    }
  }
  stats_.drawCalls = ctx.drawCalls;
  stats_.quads = ctx.quads;
  {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    const double screen = std::max(1.0, static_cast<double>(w) * h);
    stats_.blendedScreens = ctx.blendedPx / screen;
    stats_.opaqueScreens = ctx.opaquePx / screen + (cleared ? 1 : 0);
  }
  if (present) SDL_RenderPresent(sdl_);
  else SDL_RenderFlush(sdl_);
  stats_.submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // An offscreen surface never throttles the present, so the driver would
  // queue frame after frame of commands; wait for each frame instead.
  if (present && cfg_.headless) finishFrame();
  stats_.renderMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Engine::finishFrame() {
  using GlFinish = void (*)();
  static GlFinish glFinish = reinterpret_cast<GlFinish>(SDL_GL_GetProcAddress("glFinish"));
  if (glFinish && SDL_GL_GetCurrentContext()) {
    glFinish();
    return;
  }
  // Not on GL: a one-pixel read-back waits for the frame as well.
  Uint32 px = 0;
  SDL_Rect r{0, 0, 1, 1};
  SDL_RenderReadPixels(sdl_, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

namespace {

// An SDL stream that appends what is written to a string: the picture is
// encoded whole in memory first, so that writing it out can be checked.
SDL_RWops* appendingStream(std::string* out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = out;
  rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size()); };
  rw->seek = [](SDL_RWops* c, Sint64, int whence) -> Sint64 {
    // Only asked where the end is; the encoder never goes back.
    if (whence == RW_SEEK_SET) return -1;
    return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
    return n;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

}  // namespace

bool Engine::saveShot(const std::string& path, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    log("shot failed: ", path, ": ", reason);
    return false;
  };
  if (!sdl_) return refuse("nothing is drawn");
  render(false);
  int w = cfg_.screenW, h = cfg_.screenH;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return refuse(SDL_GetError());
  std::string png;
  bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  SDL_RWops* rw = ok ? appendingStream(&png) : nullptr;
  ok = rw && IMG_SavePNG_RW(s, rw, 1) == 0 && !png.empty();
  SDL_FreeSurface(s);
  SDL_RenderPresent(sdl_);
  if (!ok) return refuse(std::string("cannot encode the picture: ") + SDL_GetError());
  // Every write and the close are checked: a full disk shows at the close.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return refuse(std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0;
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && !closed) err = errno;
  if (!written || !closed) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);  // no cut picture left
    return refuse(std::strerror(err));
  }
  return true;
}

void Engine::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: running_ = false; break;
      case SDL_APP_WILLENTERBACKGROUND: setPaused(true); break;
      case SDL_APP_DIDENTERFOREGROUND: setPaused(false); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) setPaused(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) setPaused(false);
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) sizeChanged_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        if (e.type == SDL_MOUSEMOTION && !mouseDown_) break;
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.type == SDL_MOUSEMOTION && e.motion.which == SDL_TOUCH_MOUSEID) break;
        int wx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        int wy = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        // Window coordinates to output pixels (high-DPI windows differ).
        int ww, wh;
        SDL_GetWindowSize(window_, &ww, &wh);
        float px = wx * static_cast<float>(cfg_.screenW) / std::max(1, ww);
        float py = wy * static_cast<float>(cfg_.screenH) / std::max(1, wh);
        Vec2 c = screenToContent(px, py);
        TouchPhase ph = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began
                        : e.type == SDL_MOUSEBUTTONUP ? TouchPhase::Ended : TouchPhase::Moved;
        if (ph == TouchPhase::Began) mouseDown_ = true;
        if (ph == TouchPhase::Ended) mouseDown_ = false;
        touch(ph, c.x, c.y, 0);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        Vec2 c = screenToContent(e.tfinger.x * cfg_.screenW, e.tfinger.y * cfg_.screenH);
        TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                        : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
        touch(ph, c.x, c.y, 1 + static_cast<int>(e.tfinger.fingerId & 0xffff));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        SDL_Keycode k = e.key.keysym.sym;
        std::string name = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? "back" : SDL_GetKeyName(k);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        key(name, e.type == SDL_KEYDOWN ? "down" : "up");
        break;
      }
      default: break;
    }
  }
  // A window dragged to a new size sends many size events: the screen is laid
  // out once for the last of them.
  if (sizeChanged_ && sdl_) {
    sizeChanged_ = false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    if (w > 0 && h > 0 && (w != cfg_.screenW || h != cfg_.screenH)) {
      cfg_.screenW = w;
      cfg_.screenH = h;
      screenChanged();
    }
  }
}

void Engine::pumpEvents() {
  if (sdl_) pollEvents();
}

void Engine::runFrame(double elapsedMs) {
  pollEvents();
  // Cap the catch-up so a stall does not run hundreds of ticks at once.
  auto l0 = std::chrono::steady_clock::now();
  advance(std::min(elapsedMs, 250.0));
  stats_.logicMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count();
  if (onFrame) onFrame();
  render(true);
}

void Engine::run() {
  running_ = true;
  device().onExit = [this] { running_ = false; };
#if defined(__EMSCRIPTEN__)
  // The browser owns the loop: one frame per animation frame. This call does
  // not return (the page keeps running after main).
  static auto last = std::chrono::steady_clock::now();
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* e = static_cast<Engine*>(self);
        auto t = std::chrono::steady_clock::now();
        double el = std::chrono::duration<double, std::milli>(t - last).count();
        last = t;
        if (!e->running_) {
          emscripten_cancel_main_loop();
          return;
        }
        e->runFrame(el);
      },
      this, 0, 1);
#else
  auto last = std::chrono::steady_clock::now();
  while (running_) {
    auto t = std::chrono::steady_clock::now();
    double el = std::chrono::duration<double, std::milli>(t - last).count();
    last = t;
    runFrame(el);
    if (paused_) SDL_Delay(50);
  }
#endif
}

}  // namespace eng
